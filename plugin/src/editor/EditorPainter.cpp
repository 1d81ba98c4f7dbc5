#include "editor/EditorPainter.h"

#include "editor/CentrePanelPainting.h"
#include "editor/EditorTexts.h"
#include "editor/HardwarePanelPainting.h"
#include "editor/HeaderPainting.h"
#include "editor/SettingPainting.h"

#include <algorithm>
#include <cstring>

namespace
{
// Room around a pad for its glow (9), selection ring (3 + half its width) and shadow (4).
constexpr int padPictureMargin = 13;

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
} // namespace

void EditorPainter::paint(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
                          const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    drawBackdrop(g, bounds, layout);
    EditorPainting::drawHeaderTexts(g, layout, snapshot);
    EditorPainting::drawLearnButton(g, layout.learnArea, snapshot);
    for (size_t i = 0; i < layout.knobAreas.size(); ++i)
        EditorPainting::drawHardwareKnob(g, layout.knobAreas[i], snapshot.knobValues[i],
                                         marks.draggedKnob == static_cast<int>(i));
    EditorPainting::drawLeftPanel(g, layout, snapshot, marks);
    const auto stretch = std::find(StretchModes::all.begin(), StretchModes::all.end(), snapshot.stretchMode);
    EditorPainting::drawSetting(g, layout.stretchLabel, "STRETCH", layout.stretchSegments,
                                EditorTexts::stretchModeName,
                                static_cast<int>(std::distance(StretchModes::all.begin(), stretch)));
    for (size_t i = 0; i < layout.padAreas.size(); ++i)
    {
        const auto index = static_cast<int>(i);
        drawPad(g, padPictures[i], layout.padAreas[i], snapshot.pads[i], marks.selectedPad == index,
                marks.hoveredPad == index);
    }
}

void EditorPainter::drawBackdrop(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout)
{
    if (!backdrop.isValid() || backdropBounds != bounds)
    {
        backdropBounds = bounds;
        backdrop = juce::Image(juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false,
                               juce::SoftwareImageType());
        juce::Graphics backdropGraphics(backdrop);
        backdropGraphics.setOrigin(-bounds.getPosition());
        EditorPainting::drawBackdrop(backdropGraphics, bounds, layout);
    }
    g.drawImageAt(backdrop, bounds.getX(), bounds.getY());
}

void EditorPainter::drawPad(juce::Graphics& g, PadPicture& picture, juce::Rectangle<float> area,
                            const PadView& view, bool selected, bool hovered)
{
    const auto unchanged = picture.image.isValid() && picture.area == area && picture.view == view &&
                           picture.selected == selected && picture.hovered == hovered;
    if (!unchanged)
        redrawPadPicture(picture, area, view, selected, hovered);
    g.drawImageAt(picture.image, picture.origin.x, picture.origin.y);
}

void EditorPainter::redrawPadPicture(PadPicture& picture, juce::Rectangle<float> area, const PadView& view,
                                     bool selected, bool hovered)
{
    // The picture sits on whole pixels; the pad keeps its fractional position inside it.
    const juce::Point<int> origin{static_cast<int>(std::floor(area.getX())) - padPictureMargin,
                                  static_cast<int>(std::floor(area.getY())) - padPictureMargin};
    const auto width = static_cast<int>(std::ceil(area.getWidth())) + 2 * padPictureMargin + 1;
    const auto height = static_cast<int>(std::ceil(area.getHeight())) + 2 * padPictureMargin + 1;
    const juce::Rectangle<int> pictureBounds{origin.x, origin.y, width, height};
    const auto surfaceBounds = area.getSmallestIntegerContainer();

    copyPixels(refreshedLayer(picture.bases[static_cast<size_t>(EditorPainting::padEmphasis(view))], area,
                              view, pictureBounds, EditorPainting::sameBase, EditorPainting::drawPadBase),
               picture.image);
    juce::Graphics pad(picture.image);
    const auto surfaceOffset = surfaceBounds.getPosition() - origin;
    pad.drawImageAt(refreshedLayer(picture.surface, area, view, surfaceBounds, EditorPainting::sameSurface,
                                   EditorPainting::drawPadSurface),
                    surfaceOffset.x, surfaceOffset.y);
    EditorPainting::drawPadMarks(pad, area - origin.toFloat(), view, selected, hovered);

    picture.view = view;
    picture.selected = selected;
    picture.hovered = hovered;
    picture.area = area;
    picture.origin = origin;
}

const juce::Image& EditorPainter::refreshedLayer(Layer& layer, juce::Rectangle<float> area,
                                                 const PadView& view, juce::Rectangle<int> bounds,
                                                 SameLook same, DrawLayer draw)
{
    if (!layer.image.isValid() || layer.area != area || !same(layer.view, view))
    {
        juce::Graphics g(clearedCanvas(layer.image, bounds.getWidth(), bounds.getHeight()));
        draw(g, area - bounds.getPosition().toFloat(), view);
        layer.view = view;
        layer.area = area;
    }
    return layer.image;
}
