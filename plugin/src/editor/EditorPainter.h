#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"
#include "editor/PadPainting.h"

#include <juce_graphics/juce_graphics.h>

// Paints the whole editor from a snapshot. The parts that never change are drawn once into a
// backdrop, and each pad is kept as a picture until its look changes, so a repaint mostly copies
// pixels: the 64 pads are redrawn every 41 ms and must not cost the message thread much. A pad's
// picture is put together from layers kept apart: its base for each emphasis it has shown and its
// surface (shading, waveform and texts); only its marks are drawn anew, so pads that light up and go
// dark, are queued or selected cost little even when all of them change at once.
class EditorPainter
{
public:
    void paint(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
               const EditorSnapshot& snapshot, const EditorMarks& marks);

private:
    // A picture drawn for `view` at `area`, kept while what it shows of them stays the same.
    struct Layer
    {
        PadView view;
        juce::Rectangle<float> area;
        juce::Image image;
    };

    struct PadPicture
    {
        PadView view;
        bool selected = false;
        bool hovered = false;
        juce::Rectangle<float> area;
        juce::Image image;
        juce::Point<int> origin;
        // The bases share the picture's pixel grid; the surface covers the pad's whole pixels.
        std::array<Layer, EditorPainting::numPadEmphases> bases;
        Layer surface;
    };

    using SameLook = bool (*)(const PadView&, const PadView&);
    using DrawLayer = void (*)(juce::Graphics&, juce::Rectangle<float>, const PadView&);

    void drawBackdrop(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout);
    void drawPad(juce::Graphics& g, PadPicture& picture, juce::Rectangle<float> area, const PadView& view,
                 bool selected, bool hovered);
    void redrawPadPicture(PadPicture& picture, juce::Rectangle<float> area, const PadView& view,
                          bool selected, bool hovered);
    // Redraws `layer` over `bounds` (whole pixels) unless it was drawn for the same area and a view
    // that `same` finds alike; `draw` gets the pad's area on the layer.
    static const juce::Image& refreshedLayer(Layer& layer, juce::Rectangle<float> area, const PadView& view,
                                             juce::Rectangle<int> bounds, SameLook same, DrawLayer draw);

    juce::Image backdrop;
    juce::Rectangle<int> backdropBounds;
    std::array<PadPicture, EditorLayout::numPads> padPictures;
};
