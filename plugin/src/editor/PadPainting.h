#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

namespace EditorPainting
{
void drawPadPanel(juce::Graphics& g, const EditorLayout& layout);
void drawTransport(juce::Graphics& g, const EditorLayout& layout);

// A pad is drawn in three layers, back to front. The surface stays when a pad lights up, is
// queued, selected or hovered, and the base has one look per emphasis, so a painter may keep both
// as pictures and draw only the marks again.
// Shadow, glow (wider the more the pad is emphasised) and the coloured face.
void drawPadBase(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad);
// Glassy shading and, on a loaded pad, waveform, name and note. It stays inside `area`.
void drawPadSurface(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad);
// The whole pixels a pad drawn at `area` may touch, glow, rings and shadow included, at `scale`
// physical pixels per editor pixel (in physical pixels).
juce::Rectangle<int> padExtent(juce::Rectangle<float> area, float scale = 1.0f);

// Where a loaded pad's surface draws its waveform, its name (up to two lines) and its note number,
// apart from each other inside the pad, so the three never overlap.
struct PadTextAreas
{
    juce::Rectangle<float> waveform, name, note;
};
PadTextAreas padTextAreas(juce::Rectangle<float> pad);

// The ink for a pad's texts: dark on light pad colours, light on dark ones, whichever stands out
// more from the face the pad colour gives.
juce::Colour padLabelColour(juce::Colour padColour);
// WCAG's relative luminance of a colour, 0 (black) to 1 (white).
float relativeLuminance(juce::Colour colour);
// WCAG's contrast ratio of two colours, 1 (equal) to 21 (black on white).
float contrastRatio(juce::Colour a, juce::Colour b);
// Outline, the queued pad's inner line, and the selection ring or else the hover ring. They lie
// around the surface's waveform and texts, never over them.
void drawPadMarks(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad, bool selected,
                  bool hovered);
// Whether two pads have the same base, or the same surface.
bool sameBase(const PadView& a, const PadView& b);
bool sameSurface(const PadView& a, const PadView& b);
// How much a pad stands out: 0 resting, 1 queued, 2 lit (lit wins over queued).
constexpr int numPadEmphases = 3;
int padEmphasis(const PadView& pad);

// Overview values 0 to 1 as bars around the area's middle line, all filled as one path.
void drawWaveform(juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& values,
                  juce::Colour colour);
} // namespace EditorPainting
