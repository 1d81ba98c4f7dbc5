#include "editor/HeaderPainting.h"

#include "editor/CentrePanelPainting.h"
#include "editor/EditorColours.h"
#include "editor/EditorTexts.h"
#include "editor/PadPainting.h"
#include "editor/TextPainting.h"

namespace EditorPainting
{
namespace
{
constexpr float headerHeight = 78.0f;

void drawBackground(juce::Graphics& g, juce::Rectangle<float> bounds)
{
    g.setGradientFill(juce::ColourGradient(EditorColours::buttonFace, 0.0f, 0.0f, juce::Colour(0xff080a0d),
                                           0.0f, bounds.getHeight(), false));
    g.fillRect(bounds);
}

const juce::Colour headerTextColour = EditorColours::text.withAlpha(static_cast<juce::uint8>(0xd9));

void drawHeaderBand(juce::Graphics& g, float width)
{
    const juce::Rectangle<float> band(0.0f, 0.0f, width, headerHeight);
    g.setColour(juce::Colour(0xff272a30));
    g.fillRect(band);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x614a4f58), 0.0f, 0.0f,
                                           juce::Colours::transparentBlack, 0.0f, headerHeight, false));
    g.fillRect(band);

    g.setColour(juce::Colour(0xd9050607));
    g.drawLine(0.0f, headerHeight, width, headerHeight, 2.0f);
    g.setColour(juce::Colour(0xa6ff7e65));
    g.drawLine(0.0f, 76.0f, 0.28f * width, 76.0f, 2.0f);

    drawLabel(g, "TAVRIN SAMPLER", {18.0f, 16.0f, 340.0f, 38.0f}, juce::Font(34.0f), EditorColours::text,
              juce::Justification::centredLeft);

    juce::Path logo;
    logo.addEllipse(530.0f, 25.0f, 26.0f, 26.0f);
    logo.addPieSegment({536.0f, 31.0f, 14.0f, 14.0f}, 0.2f, 4.5f, 0.4f);
    g.setColour(headerTextColour);
    g.fillPath(logo);
}

void drawControlStrip(juce::Graphics& g, juce::Rectangle<float> strip)
{
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff454950), strip.getTopLeft(),
                                           juce::Colour(0xff121418), strip.getBottomRight(), false));
    g.fillRoundedRectangle(strip, 9.0f);
    g.setColour(EditorColours::shadow);
    g.drawRoundedRectangle(strip.reduced(1.0f), 9.0f, 1.3f);
}

} // namespace

void drawBackdrop(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout)
{
    drawBackground(g, bounds.toFloat());
    drawHeaderBand(g, static_cast<float>(bounds.getWidth()));
    drawControlStrip(g, layout.controlStrip);
    drawCentrePanelBody(g, layout.centrePanel.toFloat());
    drawPadPanel(g, layout);
    drawTransport(g, layout);
}

void drawHeaderTexts(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot)
{
    drawLabel(g, snapshot.songTitle, layout.headerTitle, juce::Font(16.0f, juce::Font::bold),
              headerTextColour, juce::Justification::centredLeft);
    drawLabel(g, EditorTexts::versionText(), layout.versionText, juce::Font(12.0f), EditorColours::dimText,
              juce::Justification::centredLeft);
    drawLabel(g, snapshot.controllerProfileName, layout.profileName, juce::Font(10.0f, juce::Font::bold),
              EditorColours::dimText, juce::Justification::centred);
}

void drawLearnButton(juce::Graphics& g, juce::Rectangle<float> area, const EditorSnapshot& snapshot)
{
    const auto active = snapshot.learnActive;
    g.setColour(juce::Colour(active ? 0xd9ff7e65 : 0xff1f2227));
    g.fillRoundedRectangle(area, 6.0f);
    g.setColour(juce::Colour(active ? 0xffffa998 : 0xff444950));
    g.drawRoundedRectangle(area, 6.0f, 1.2f);
    g.setColour(EditorColours::text);
    g.setFont(juce::Font(10.5f, juce::Font::bold));
    g.drawText(EditorTexts::learnButtonText(active, snapshot.learnControlChosen), area.toNearestInt(),
               juce::Justification::centred);
}
} // namespace EditorPainting
