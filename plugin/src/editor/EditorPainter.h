#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"
#include "editor/PadPictures.h"

#include <juce_graphics/juce_graphics.h>

// Paints the editor from a snapshot mostly by copying pixels kept from earlier frames. The
// backdrop and everything on it but the playhead and the pads form one flattened panel, in which
// only the parts whose content changed are drawn again; the pads are pictures kept by look. Only
// what lies in the graphics context's clip is drawn, so a caller that repaints just the changed
// areas pays just for those. Pictures are kept in the context's physical pixels (a HiDPI screen,
// a host's zoom), so they are copied without blurring; a new scale or size draws them anew.
class EditorPainter
{
public:
    void paint(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
               const EditorSnapshot& snapshot, const EditorMarks& marks);

    // Draws ahead the pictures of pads `first` to `first + count - 1` as a frame showing `pads` of
    // another bank of the package `shown` shows, with `marks`, would need them, at the scale last
    // painted; nothing before the first paint.
    void preparePads(const EditorLayout& layout, const EditorSnapshot& shown,
                     const std::array<PadView, EditorLayout::numPads>& pads, const EditorMarks& marks,
                     int first, int count);

    const PadPictures& getPadPictures() const { return padPictures; }

private:
    void refreshPanel(juce::Rectangle<int> bounds, float scale, const EditorLayout& layout,
                      const EditorSnapshot& snapshot, const EditorMarks& marks);
    void drawWholePanel(juce::Rectangle<int> bounds, float scale, const EditorLayout& layout,
                        const EditorSnapshot& snapshot, const EditorMarks& marks);

    // The backdrop alone and the panel on it, in physical pixels of `panelScale` per editor pixel.
    juce::Image backdrop, panel;
    juce::Rectangle<int> panelBounds;
    float panelScale = 1.0f;
    // What the panel shows, and the parts of it that differ from the next frame (kept for capacity).
    EditorSnapshot panelSnapshot;
    EditorMarks panelMarks;
    juce::RectangleList<int> panelChanges;
    PadPictures padPictures;
};
