// The drawn control surface: knobs, faders and momentary buttons.
#include "editor/HardwarePanelPainting.h"

#include "editor/EditorColours.h"

namespace EditorPainting
{
namespace
{
constexpr float knobStartAngle = 1.18f * juce::MathConstants<float>::pi;
constexpr float knobSweep = 1.64f * juce::MathConstants<float>::pi;

void fillWithDiagonalGradient(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour topLeft,
                              juce::Colour bottomRight)
{
    g.setGradientFill(
        juce::ColourGradient(topLeft, area.getTopLeft(), bottomRight, area.getBottomRight(), false));
}
} // namespace

void drawHardwareKnob(juce::Graphics& g, juce::Rectangle<float> area, float value, bool dragged)
{
    const auto centre = area.getCentre();
    const auto width = area.getWidth();

    g.setColour(juce::Colour(dragged ? 0x3dff7e65 : 0x1cf24a8b));
    g.fillEllipse(area.expanded(7.0f));
    fillWithDiagonalGradient(g, area, juce::Colour(0xff44464c), juce::Colour(0xff0d0f12));
    g.fillEllipse(area);
    g.setColour(juce::Colour(0xcc000000));
    g.drawEllipse(area, 2.0f);

    const auto angle = knobStartAngle + value * knobSweep;
    if (value > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc(centre.x, centre.y, 0.56f * width, 0.56f * width, 0.0f, knobStartAngle, angle,
                          true);
        g.setColour(juce::Colour(0xc7ff7e65));
        g.strokePath(arc,
                     juce::PathStrokeType(3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto length = 0.24f * width;
    g.setColour(juce::Colour(0xa6efefe9));
    g.drawLine(centre.x, centre.y, centre.x + length * std::sin(angle), centre.y - length * std::cos(angle),
               2.0f);
}

void drawHardwareFader(juce::Graphics& g, juce::Rectangle<float> area, float value, bool dragged)
{
    const auto w = area.getWidth();
    const juce::Rectangle<float> track(area.getX() + 0.38f * w, area.getY() + 7.0f, std::max(0.24f * w, 0.0f),
                                       std::max(area.getHeight() - 14.0f, 0.0f));
    g.setColour(juce::Colour(0xff090a0c));
    g.fillRoundedRectangle(track, 2.0f);
    g.setColour(juce::Colour(0x80444950));
    g.drawRoundedRectangle(track, 2.0f, 1.0f);

    const auto valueY = track.getBottom() - track.getHeight() * value;
    g.setColour(juce::Colour(0x47f24a8b));
    g.drawLine(track.getCentreX(), valueY, track.getCentreX(), track.getBottom(), 3.0f);

    const juce::Rectangle<float> cap(area.getX() + 4.0f, valueY - 8.0f, w - 8.0f, 16.0f);
    fillWithDiagonalGradient(g, cap, juce::Colour(0xff4e4c53), juce::Colour(0xff121215));
    g.fillRoundedRectangle(cap, 3.0f);
    g.setColour(dragged ? EditorColours::accent : juce::Colour(0xc7000000));
    g.drawRoundedRectangle(cap, 3.0f, dragged ? 1.7f : 1.0f);
}

void drawMomentary(juce::Graphics& g, juce::Rectangle<float> area, float value)
{
    const auto on = value > 0.5f;
    g.setColour(juce::Colour(on ? 0x59ff7e65 : 0x99000000));
    g.fillEllipse(area.expanded(on ? 3.0f : 1.0f));
    g.setColour(on ? juce::Colour(0xffff9f8c) : EditorColours::controlOutline);
    g.drawEllipse(area, on ? 2.0f : 1.0f);
    if (on)
    {
        g.setColour(juce::Colour(0xd1efefe9));
        g.fillEllipse(area.reduced(6.0f));
    }
}
} // namespace EditorPainting
