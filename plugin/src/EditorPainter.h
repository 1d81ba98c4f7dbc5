#pragma once

#include "EditorLayout.h"
#include "EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

// Paints the whole editor from a snapshot. The parts that never change are drawn once into a
// backdrop, and each pad is kept as a picture until its look changes, so a repaint mostly copies
// pixels: the 64 pads are redrawn every 41 ms and must not cost the message thread much.
class EditorPainter
{
public:
    void paint(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
               const EditorSnapshot& snapshot, const EditorMarks& marks);

private:
    struct PadPicture
    {
        PadView view;
        bool selected = false;
        bool hovered = false;
        juce::Rectangle<float> area;
        juce::Image image;
        juce::Point<int> origin;
    };

    void drawBackdrop(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout);
    void drawPad(juce::Graphics& g, PadPicture& picture, juce::Rectangle<float> area, const PadView& view,
                 bool selected, bool hovered);

    juce::Image backdrop;
    juce::Rectangle<int> backdropBounds;
    std::array<PadPicture, EditorLayout::numPads> padPictures;
};
