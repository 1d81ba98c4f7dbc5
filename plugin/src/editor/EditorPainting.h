#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

// The editor's drawing, back to front: backdrop, header texts, learn button, knobs, centre panel
// contents, pads. Every function draws from the snapshot, the layout and the editor's marks only;
// none of them reads the processor.
namespace EditorPainting
{
// What never changes: background, header band with title and logo, control strip, the bodies of
// the centre and pad panels, and the transport buttons.
void drawBackdrop(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout);

// Song title and status line in the header.
void drawHeaderTexts(juce::Graphics& g, const EditorSnapshot& snapshot);
void drawLearnButton(juce::Graphics& g, juce::Rectangle<float> area, const EditorSnapshot& snapshot);

void drawCentrePanelBody(juce::Graphics& g, juce::Rectangle<float> panel);
// The centre panel's contents: title, info cells, bank bar, preset slots, the last pad with its
// playhead, faders and momentary buttons.
void drawLeftPanel(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot,
                   const EditorMarks& marks);

void drawPadPanel(juce::Graphics& g, const EditorLayout& layout);
void drawTransport(juce::Graphics& g, const EditorLayout& layout);

// A pad is drawn in three layers, back to front. The surface stays when a pad lights up, is
// queued, selected or hovered, and the base has one look per emphasis, so a painter may keep both
// as pictures and draw only the marks again.
// Shadow, glow (wider the more the pad is emphasised) and the coloured face.
void drawPadBase(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad);
// Glassy shading and, on a loaded pad, waveform, name and note. It stays inside `area`.
void drawPadSurface(juce::Graphics& g, juce::Rectangle<float> area, const PadView& pad);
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

void drawHardwareKnob(juce::Graphics& g, juce::Rectangle<float> area, float value, bool dragged);
void drawHardwareFader(juce::Graphics& g, juce::Rectangle<float> area, float value, bool dragged);
// Drawn pressed when the value is above one half.
void drawMomentary(juce::Graphics& g, juce::Rectangle<float> area, float value);

// Text in one font and colour, shrunk onto at most `maxLines` lines when it does not fit.
void drawFitted(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                const juce::Font& font, juce::Colour colour, juce::Justification justification, int maxLines);
// Text in one font and colour, cut with an ellipsis when it does not fit.
void drawLabel(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               const juce::Font& font, juce::Colour colour, juce::Justification justification);
} // namespace EditorPainting
