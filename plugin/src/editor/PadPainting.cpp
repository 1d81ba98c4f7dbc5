// The pad panel: its body, the transport buttons and the 8 x 8 pads.
#include "editor/PadPainting.h"

#include "editor/EditorColours.h"
#include "editor/TextPainting.h"

namespace EditorPainting
{
namespace
{
const juce::Colour emptyPadBase{0xff23272a};
// Room around a pad for its glow (9), selection ring (3 + half its width) and shadow (4).
constexpr int padMargin = 13;

// How strongly a pad glows and how its face and outline are drawn at each emphasis.
struct PadEmphasis
{
    juce::uint8 glowAlpha;
    float glowSpread;
    float faceAlpha;
    juce::uint8 outlineAlpha;
    float outlineThickness;
};

PadEmphasis emphasisFor(const PadView& pad)
{
    static constexpr std::array<PadEmphasis, numPadEmphases> emphases{{
        {0x2e, 2.0f, 0.42f, 0x6b, 1.1f},
        {0x61, 5.0f, 0.70f, 0xcc, 2.2f},
        {0x85, 9.0f, 0.94f, 0xf2, 3.0f},
    }};
    return emphases[static_cast<size_t>(padEmphasis(pad))];
}

// The pad's coloured face, lit from the centre, brighter the more the pad is emphasised.
void drawPadFace(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad, juce::Colour base,
                 const PadEmphasis& emphasis)
{
    const auto centreColour = base.withMultipliedBrightness(pad.empty ? 0.22f : 1.55f)
                                  .withAlpha(pad.empty ? 0.0f : emphasis.faceAlpha);
    const auto edgeColour = base.withMultipliedBrightness(0.25f).withAlpha(pad.empty ? 0.0f : 0.2f);
    g.setGradientFill(
        juce::ColourGradient(centreColour, area.getCentre(), edgeColour, area.getBottomLeft(), true));
    g.fillRoundedRectangle(area.reduced(5.0f), 7.0f);
}
} // namespace

void drawPadPanel(juce::Graphics& g, const EditorLayout& layout)
{
    const auto panel = layout.padPanel.toFloat();
    g.setColour(EditorColours::shadow);
    g.fillRoundedRectangle(panel.translated(0.0f, 2.0f), 9.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1f2228), panel.getTopLeft(),
                                           juce::Colour(0xff090b0e), panel.getBottomRight(), false));
    g.fillRoundedRectangle(panel, 8.0f);
    g.setColour(juce::Colour(0xcc444950));
    g.drawRoundedRectangle(panel, 8.0f, 1.0f);
}

void drawTransport(juce::Graphics& g, const EditorLayout& layout)
{
    static const char* const labels[] = {"", "", "", "ARM", "M", "S"};
    for (size_t i = 0; i < layout.transportAreas.size(); ++i)
    {
        const auto area = layout.transportAreas[i];
        const auto highlighted = i == 0 || i == 2; // play and record
        g.setColour(EditorColours::shadow);
        g.fillRoundedRectangle(area.translated(0.0f, 2.0f), 5.0f);
        g.setColour(juce::Colour(highlighted ? 0xff38262e : 0xff1f2227));
        g.fillRoundedRectangle(area, 5.0f);
        g.setColour(juce::Colour(highlighted ? 0xe6f24a8b : 0xe6444950));
        g.drawRoundedRectangle(area, 5.0f, 1.0f);

        const auto icon = area.reduced(12.0f, 8.0f);
        g.setColour(EditorColours::text);
        if (i == 0)
        {
            juce::Path play;
            play.addTriangle(icon.getTopLeft(), icon.getBottomLeft(), {icon.getRight(), icon.getCentreY()});
            g.fillPath(play);
        }
        else if (i == 1)
        {
            g.fillRect(icon.reduced(3.0f));
        }
        else if (i == 2)
        {
            g.setColour(juce::Colour(0xfff65c71));
            g.fillEllipse(icon.reduced(2.0f));
        }
        else
        {
            const juce::String label(labels[i]);
            g.setFont(juce::Font(label == "ARM" ? 10.0f : 13.0f, juce::Font::bold));
            g.drawText(label, area.toNearestInt(), juce::Justification::centred);
        }
    }
}

void drawPadBase(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad)
{
    const auto base = pad.empty ? emptyPadBase : pad.colour;
    const auto emphasis = emphasisFor(pad);

    g.setColour(EditorColours::shadow);
    g.fillRoundedRectangle(area.translated(0.0f, 4.0f), 8.0f);
    if (!pad.empty)
    {
        g.setColour(base.withAlpha(emphasis.glowAlpha));
        g.fillRoundedRectangle(area.expanded(emphasis.glowSpread), 12.0f);
    }
    drawPadFace(g, area, pad, base, emphasis);
}

void drawPadMarks(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad, bool selected,
                  bool hovered)
{
    if (!pad.empty)
    {
        const auto emphasis = emphasisFor(pad);
        g.setColour(pad.colour.withAlpha(emphasis.outlineAlpha));
        g.drawRoundedRectangle(area.reduced(1.0f), 8.0f, emphasis.outlineThickness);
        if (pad.queued)
        {
            g.setColour(juce::Colour(0xbfefefe9));
            g.drawRoundedRectangle(area.reduced(5.0f), 6.0f, 1.4f);
        }
    }

    if (selected)
    {
        g.setColour(juce::Colour(0xf2ff7e65));
        g.drawRoundedRectangle(area.expanded(3.0f), 10.0f, 2.4f);
    }
    else if (hovered)
    {
        g.setColour(juce::Colour(0x73efefe9));
        g.drawRoundedRectangle(area.expanded(1.0f), 10.0f, 1.2f);
    }
}

void drawPadSurface(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad)
{
    const auto empty = pad.empty;
    // Glassy shading, and a highlight over the top third.
    g.setGradientFill(juce::ColourGradient(juce::Colour(empty ? 0x38dadad5 : 0x78dadad5), area.getTopLeft(),
                                           juce::Colour(empty ? 0x4c444649 : 0x6b444649),
                                           area.getBottomRight(), false));
    g.fillRoundedRectangle(area, 8.0f);

    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(empty ? 0x12 : 0x2e)));
    g.fillRoundedRectangle(
        {area.getX() + 4.0f, area.getY() + 4.0f, area.getWidth() - 8.0f, 0.34f * area.getHeight()}, 6.0f);

    if (empty)
        return;

    const auto texts = padTextAreas(area);
    const auto ink = padLabelColour(pad.colour);
    drawWaveform(g, texts.waveform, pad.waveform, ink.withAlpha(0.55f));
    drawFitted(g, pad.name, texts.name, juce::Font(10.5f, juce::Font::bold), ink,
               juce::Justification::centred, 2);
    drawLabel(g, juce::String(pad.note), texts.note, juce::Font(9.0f), ink.withAlpha(0.75f),
              juce::Justification::topRight);
}

juce::Rectangle<int> padExtent(juce::Rectangle<float> area, float scale)
{
    const auto physical = area * scale;
    const auto margin = static_cast<int>(std::ceil(static_cast<float>(padMargin) * scale));
    return {static_cast<int>(std::floor(physical.getX())) - margin,
            static_cast<int>(std::floor(physical.getY())) - margin,
            static_cast<int>(std::ceil(physical.getWidth())) + 2 * margin + 1,
            static_cast<int>(std::ceil(physical.getHeight())) + 2 * margin + 1};
}

PadTextAreas padTextAreas(juce::Rectangle<float> pad)
{
    // The waveform and, in the corner beside it, the note number fill the upper half; the name
    // takes the lower half, where it has room for two lines.
    constexpr float inset = 6.0f, noteWidth = 16.0f, noteHeight = 11.0f, gap = 1.0f;
    const auto inner = pad.reduced(inset);
    auto upper = inner.withBottom(pad.getCentreY() - gap);
    const auto note = upper.removeFromRight(noteWidth).withHeight(noteHeight);
    upper.removeFromRight(2.0f);
    return {upper, inner.withTop(pad.getCentreY() + gap), note};
}

juce::Colour padLabelColour(juce::Colour padColour)
{
    // Under the name, the resting face shows about a quarter of the pad colour over the dark glass:
    // black pads come out at 0x3d, white ones at 0x80.
    const auto shade = [](juce::uint8 channel)
    { return static_cast<juce::uint8>(61.0f + 0.265f * static_cast<float>(channel)); };
    const juce::Colour face(shade(padColour.getRed()), shade(padColour.getGreen()),
                            shade(padColour.getBlue()));
    const juce::Colour dark(0xff101114), light(0xfff7f7f2);
    return contrastRatio(face, dark) > contrastRatio(face, light) ? dark : light;
}

float contrastRatio(juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

float relativeLuminance(juce::Colour colour)
{
    const auto linear = [](juce::uint8 channel)
    {
        const auto c = static_cast<float>(channel) / 255.0f;
        return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(colour.getRed()) + 0.7152f * linear(colour.getGreen()) +
           0.0722f * linear(colour.getBlue());
}

int padEmphasis(const PadView& pad)
{
    if (pad.lit)
        return 2;
    return pad.queued ? 1 : 0;
}

bool sameBase(const PadView& a, const PadView& b)
{
    return a.empty == b.empty && a.colour == b.colour && padEmphasis(a) == padEmphasis(b);
}

bool sameSurface(const PadView& a, const PadView& b)
{
    // The texts' and the waveform's ink follows the pad colour.
    return a.empty == b.empty && a.name == b.name && a.note == b.note && a.waveform == b.waveform &&
           padLabelColour(a.colour) == padLabelColour(b.colour);
}

void drawWaveform(juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& values,
                  juce::Colour colour)
{
    if (values.empty())
        return;
    const auto step = area.getWidth() / static_cast<float>(values.size());
    const auto barWidth = std::max(0.52f * step, 1.0f);
    const auto centreY = area.getCentreY();
    juce::Path bars;
    for (size_t k = 0; k < values.size(); ++k)
    {
        const auto half = std::max(area.getHeight() * values[k] * 0.48f, 1.0f);
        bars.addRoundedRectangle(area.getX() + static_cast<float>(k) * step, centreY - half, barWidth,
                                 2.0f * half, 1.0f);
    }
    g.setColour(colour);
    g.fillPath(bars);
}
} // namespace EditorPainting
