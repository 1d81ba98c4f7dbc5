#include "editor/PadPictures.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
constexpr auto noPicture = std::numeric_limits<size_t>::max();

// A transparent image of the given size, reusing the pixels of `image` when its size is right.
juce::Image& clearedCanvas(juce::Image& image, int width, int height)
{
    if (image.getWidth() != width || image.getHeight() != height)
        image = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    else
        image.clear(image.getBounds());
    return image;
}

// Makes `target` a copy of `source`, reusing the pixels of `target` when its size is right.
void copyPixels(const juce::Image& source, juce::Image& target)
{
    if (target.getBounds() != source.getBounds())
        target = juce::Image(juce::Image::ARGB, source.getWidth(), source.getHeight(), false,
                             juce::SoftwareImageType());
    const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(target, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < source.getHeight(); ++y)
        std::memcpy(to.getLinePointer(y), from.getLinePointer(y),
                    static_cast<size_t>(source.getWidth() * from.pixelStride));
}

void mix(size_t& hash, juce::uint64 value)
{
    hash = (hash ^ static_cast<size_t>(value)) * static_cast<size_t>(0x100000001b3ull);
}

juce::uint32 bitsOf(float value)
{
    juce::uint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Where a pad at `area` (editor pixels) goes on an image that holds the physical pixels from
// `origin` on, once the image's graphics are scaled by `scale`. Laid out from the image's own corner,
// texts fall on the same pixels wherever the pad sits.
juce::Rectangle<float> placeOnImage(juce::Graphics& g, juce::Rectangle<float> area, float scale,
                                    juce::Point<int> origin)
{
    g.addTransform(juce::AffineTransform::scale(scale));
    return (area * scale - origin.toFloat()) / scale;
}
} // namespace

size_t PadPictures::capacityFor(int bankCount)
{
    const auto banks = std::max(std::min(bankCount, maxBanksKept) + 2, 4);
    return static_cast<size_t>(banks) * EditorLayout::numPads;
}

PadPictures::PadPictures()
{
    pictures.reserve(capacity);
    shownInSlot.fill(noPicture);
}

void PadPictures::usePackage(int generation, int bankCount)
{
    if (generation == packageGeneration)
        return;
    packageGeneration = generation;
    capacity = capacityFor(bankCount);
    pictures = {};
    pictures.reserve(capacity);
    shownInSlot.fill(noPicture);
}

PadPictures::Placed PadPictures::picture(size_t slot, juce::Rectangle<float> area, const PadView& view,
                                         bool selected, bool hovered, float scale)
{
    const auto extent = EditorPainting::padExtent(area, scale);
    wanted.view = view;
    wanted.selected = selected;
    wanted.hovered = hovered;
    wanted.place = area * scale - extent.getPosition().toFloat();
    wanted.scale = scale;

    auto index = shownInSlot[slot];
    if (index == noPicture || !(pictures[index].look == wanted))
    {
        const auto hash = hashOf(wanted);
        index = find(wanted, hash);
        if (index == noPicture)
        {
            index = placeForNewPicture();
            auto& made = pictures[index];
            made.look = wanted;
            made.hash = hash;
            draw(made, slotLayers[slot], area, extent);
            ++picturesDrawn;
        }
        shownInSlot[slot] = index;
    }
    pictures[index].lastShown = ++clock;
    const auto& shown = pictures[index];
    return {shown.visible, extent.getPosition() + shown.visibleOffset};
}

size_t PadPictures::hashOf(const Look& look)
{
    const auto& view = look.view;
    size_t hash = static_cast<size_t>(view.name.hashCode64());
    mix(hash, view.colour.getARGB());
    mix(hash, static_cast<juce::uint64>(view.note));
    mix(hash, (view.empty ? 1u : 0u) | (view.lit ? 2u : 0u) | (view.queued ? 4u : 0u) |
                  (look.selected ? 8u : 0u) | (look.hovered ? 16u : 0u));
    for (const auto value : view.waveform)
        mix(hash, bitsOf(value));
    for (const auto edge :
         {look.place.getX(), look.place.getY(), look.place.getWidth(), look.place.getHeight()})
        mix(hash, bitsOf(edge));
    return hash;
}

size_t PadPictures::find(const Look& look, size_t hash) const
{
    for (size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].hash == hash && pictures[i].look == look)
            return i;
    return noPicture;
}

size_t PadPictures::placeForNewPicture()
{
    if (pictures.size() < capacity)
    {
        pictures.emplace_back();
        return pictures.size() - 1;
    }
    size_t oldest = 0;
    for (size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i].lastShown < pictures[oldest].lastShown)
            oldest = i;
    return oldest;
}

juce::Rectangle<int> PadPictures::coloured(const juce::Image& image)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(x, y))->getAlpha() != 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

void PadPictures::draw(Picture& picture, SlotLayers& layers, juce::Rectangle<float> area,
                       juce::Rectangle<int> extent)
{
    const auto& look = picture.look;
    const auto scale = look.scale;
    const auto surfaceBounds = (area * scale).getSmallestIntegerContainer();
    auto& base = layers.bases[static_cast<size_t>(EditorPainting::padEmphasis(look.view))];
    copyPixels(refreshedLayer(base, area, scale, look.view, extent, EditorPainting::sameBase,
                              EditorPainting::drawPadBase),
               picture.image);

    juce::Graphics pad(picture.image);
    const auto surfaceOffset = surfaceBounds.getPosition() - extent.getPosition();
    pad.drawImageAt(refreshedLayer(layers.surface, area, scale, look.view, surfaceBounds,
                                   EditorPainting::sameSurface, EditorPainting::drawPadSurface),
                    surfaceOffset.x, surfaceOffset.y);
    EditorPainting::drawPadMarks(pad, placeOnImage(pad, area, scale, extent.getPosition()), look.view,
                                 look.selected, look.hovered);
    const auto visible = coloured(picture.image);
    picture.visible = picture.image.getClippedImage(visible);
    picture.visibleOffset = visible.getPosition();
}

const juce::Image& PadPictures::refreshedLayer(Layer& layer, juce::Rectangle<float> area, float scale,
                                               const PadView& view, juce::Rectangle<int> bounds,
                                               SameLook same, DrawLayer draw)
{
    if (!layer.image.isValid() || layer.area != area || layer.scale != scale || !same(layer.view, view))
    {
        juce::Graphics g(clearedCanvas(layer.image, bounds.getWidth(), bounds.getHeight()));
        draw(g, placeOnImage(g, area, scale, bounds.getPosition()), view);
        layer.view = view;
        layer.area = area;
        layer.scale = scale;
    }
    return layer.image;
}
