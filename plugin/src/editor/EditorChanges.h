#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

// Where two frames of the editor look different, so that only those pixels are drawn again. Each
// part of the window is compared by what its drawing reads, and a changed part adds the whole
// pixels its drawing may touch. Both frames share one layout; a new layout redraws everything.
namespace EditorChanges
{
// What sits on the backdrop but the playhead and the pads: header texts, learn button, knobs, the
// centre panel's contents (the selected pad's box among them) and the stretch setting.
void addPanelChanges(juce::RectangleList<int>& changed, const EditorLayout& layout,
                     const EditorSnapshot& before, const EditorMarks& beforeMarks,
                     const EditorSnapshot& after, const EditorMarks& afterMarks);

// The panel's changes, the playhead's and each changed pad's.
juce::RectangleList<int> changedAreas(const EditorLayout& layout, const EditorSnapshot& before,
                                      const EditorMarks& beforeMarks, const EditorSnapshot& after,
                                      const EditorMarks& afterMarks);
} // namespace EditorChanges
