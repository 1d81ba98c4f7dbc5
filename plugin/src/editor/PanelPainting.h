#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

// The editor is drawn back to front: backdrop, panel contents, playhead, pads.
namespace EditorPainting
{
// Everything that sits on the backdrop but the playhead and the pads: header texts, learn button,
// knobs, the centre panel's contents and the stretch setting.
void drawPanelContents(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot,
                       const EditorMarks& marks);

} // namespace EditorPainting
