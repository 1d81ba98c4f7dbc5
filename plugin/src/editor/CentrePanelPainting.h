#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

namespace EditorPainting
{
void drawCentrePanelBody(juce::Graphics& g, juce::Rectangle<float> panel);
// The centre panel's contents: title, info cells, bank bar, preset slots, the last pad with its
// playhead, faders and momentary buttons.
void drawLeftPanel(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot,
                   const EditorMarks& marks);
} // namespace EditorPainting
