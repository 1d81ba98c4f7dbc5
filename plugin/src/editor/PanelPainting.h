#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

// The editor drawn whole, back to front: backdrop, panel contents, playhead, pads. A painter that
// keeps pictures must come out the same as this.
namespace EditorPainting
{
// Everything that sits on the backdrop but the playhead and the pads: header texts, learn button,
// knobs, the centre panel's contents and the stretch setting.
void drawPanelContents(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot,
                       const EditorMarks& marks);

// The whole editor, nothing kept from an earlier frame.
void drawEditor(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
                const EditorSnapshot& snapshot, const EditorMarks& marks);
} // namespace EditorPainting
