#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"
#include "editor/PadPictures.h"

#include <juce_graphics/juce_graphics.h>

// Paints the editor from a snapshot, as EditorPainting::drawEditor would, but mostly by copying
// pixels kept from earlier frames. The backdrop and everything on it but the playhead and the
// pads form one flattened panel, in which only the parts whose content changed are drawn again;
// the pads are pictures kept by look. Only what lies in the graphics context's clip is drawn, so
// a caller that repaints just the changed areas pays just for those. Kept pictures match the
// screen pixel for pixel only at one physical pixel per editor pixel: a scaled context (a HiDPI
// screen, a host's zoom) is drawn afresh, so that nothing blurs.
class EditorPainter
{
public:
    void paint(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
               const EditorSnapshot& snapshot, const EditorMarks& marks);

private:
    void refreshPanel(juce::Rectangle<int> bounds, const EditorLayout& layout, const EditorSnapshot& snapshot,
                      const EditorMarks& marks);
    void drawWholePanel(juce::Rectangle<int> bounds, const EditorLayout& layout,
                        const EditorSnapshot& snapshot, const EditorMarks& marks);

    juce::Image backdrop, panel;
    juce::Rectangle<int> panelBounds;
    // What the panel shows, and the parts of it that differ from the next frame (kept for capacity).
    EditorSnapshot panelSnapshot;
    EditorMarks panelMarks;
    juce::RectangleList<int> panelChanges;
    PadPictures padPictures;
};
