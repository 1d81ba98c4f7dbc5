#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"
#include "editor/PadPainting.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Pictures of pads kept by look, so that a pad that looks as some pad did before (on a bank shown
// earlier, lit or dark, selected or not) is copied rather than drawn. A picture is drawn in
// physical pixels (`scale` of them per editor pixel, so a HiDPI screen stays sharp) and covers the
// pad's extent on whole pixels with the pad at its fractional place inside, so pads of the same
// look and the same place within their pixels share one. The least recently shown pictures give
// way when more looks are kept than the capacity, which grows with the package's banks so that
// every bank can be drawn ahead of a jump to it. A picture that has to be drawn is put together
// from layers kept per pad slot: its base for each emphasis the slot has shown and its surface
// (shading, waveform and texts); only its marks are drawn anew, so pads that light up and go dark
// cost little even the first time.
class PadPictures
{
public:
    // Pictures are kept for this many banks at most, the ones nearest the shown bank, so that a
    // package of many banks takes no more than ten banks' worth of pictures: a pad's picture is
    // 92 x 92 pixels at 1x, 183 x 183 at 2x, so at most 22 MB at 1x and 86 MB at 2x.
    static constexpr int maxBanksKept = 8;

    // A picture of every pad of every bank (up to `maxBanksKept`) and two banks' worth more for
    // the shown bank's pads lit, queued, selected or hovered; never less than four banks' worth,
    // so that two banks taking turns keep each bank's pads dark and lit.
    static size_t capacityFor(int bankCount);

    PadPictures();

    // Drops every picture when `generation` names another package than the last call, whose
    // pictures no bank will show again, and makes room for the pictures of `bankCount` banks.
    void usePackage(int generation, int bankCount);

    // The picture of pad slot `slot` drawn at `area` (editor pixels) with the given look, and where
    // its top-left corner goes (physical pixels). The image stays valid until the next call.
    struct Placed
    {
        const juce::Image& image;
        juce::Point<int> origin;
    };
    Placed picture(size_t slot, juce::Rectangle<float> area, const PadView& view, bool selected, bool hovered,
                   float scale);

    size_t getCapacity() const { return capacity; }
    size_t getPicturesKept() const { return pictures.size(); }
    // How many pictures have been drawn rather than found kept, since this object was made.
    juce::uint64 getPicturesDrawn() const { return picturesDrawn; }

private:
    struct Look
    {
        PadView view;
        bool selected = false;
        bool hovered = false;
        juce::Rectangle<float> place; // the pad's area inside its picture, physical pixels
        float scale = 1.0f;

        bool operator==(const Look&) const = default;
    };

    struct Picture
    {
        Look look;
        size_t hash = 0;
        juce::Image image;
        // The part of `image` that holds any colour, sharing its pixels, so that copying skips the rest.
        juce::Image visible;
        juce::Point<int> visibleOffset;
        juce::uint64 lastShown = 0;
    };

    // A layer drawn for `view` at `area` and `scale`, kept while what it shows of them stays the same.
    struct Layer
    {
        PadView view;
        juce::Rectangle<float> area;
        float scale = 1.0f;
        juce::Image image;
    };

    struct SlotLayers
    {
        // The bases share the picture's pixel grid; the surface covers the pad's whole pixels.
        std::array<Layer, EditorPainting::numPadEmphases> bases;
        Layer surface;
    };

    using SameLook = bool (*)(const PadView&, const PadView&);
    using DrawLayer = void (*)(juce::Graphics&, juce::Rectangle<float>, const PadView&);

    static size_t hashOf(const Look& look);
    // The smallest area of `image` outside which every pixel is transparent: a dark pad's margin,
    // kept for the glow of a lit one, would otherwise be blended in vain on every copy.
    static juce::Rectangle<int> coloured(const juce::Image& image);
    size_t find(const Look& look, size_t hash) const;
    size_t placeForNewPicture();
    void draw(Picture& picture, SlotLayers& layers, juce::Rectangle<float> area, juce::Rectangle<int> extent);
    // Redraws `layer` over `bounds` (whole physical pixels) unless it was drawn for the same area and
    // scale and a view that `same` finds alike.
    static const juce::Image& refreshedLayer(Layer& layer, juce::Rectangle<float> area, float scale,
                                             const PadView& view, juce::Rectangle<int> bounds, SameLook same,
                                             DrawLayer draw);

    size_t capacity = capacityFor(1);
    int packageGeneration = -1;
    std::vector<Picture> pictures;
    std::array<size_t, EditorLayout::numPads> shownInSlot; // the picture each slot showed last
    std::array<SlotLayers, EditorLayout::numPads> slotLayers;
    Look wanted; // reused, so that asking for a picture copies into kept capacity
    juce::uint64 clock = 0;
    juce::uint64 picturesDrawn = 0;
};
