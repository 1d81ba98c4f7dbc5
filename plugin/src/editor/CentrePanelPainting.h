#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

namespace EditorPainting
{
void drawCentrePanelBody(juce::Graphics& g, juce::Rectangle<float> panel);
// The centre panel's contents: title, info cells, bank bar, preset slots, the selected pad,
// faders and momentary buttons; everything but the playhead, which moves on every frame.
void drawLeftPanel(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot,
                   const EditorMarks& marks);
// The playhead over the selected pad's waveform `wave`, shading what has played (0 to 1).
void drawPlayhead(juce::Graphics& g, juce::Rectangle<float> wave, float progress);
// The whole pixels that differ between the playhead at `from` and at `to`.
juce::Rectangle<int> playheadChangeExtent(juce::Rectangle<float> wave, float from, float to);
} // namespace EditorPainting
