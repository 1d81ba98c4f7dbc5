#include "EditorPainter.h"

#include "EditorPainting.h"

namespace
{
// Room around a pad for its glow (9), selection ring (3 + half its width) and shadow (4).
constexpr int padPictureMargin = 13;
} // namespace

void EditorPainter::paint(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
                          const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    drawBackdrop(g, bounds, layout);
    EditorPainting::drawHeaderTexts(g, snapshot);
    EditorPainting::drawLearnButton(g, layout.learnArea, snapshot);
    for (size_t i = 0; i < layout.knobAreas.size(); ++i)
        EditorPainting::drawHardwareKnob(g, layout.knobAreas[i], snapshot.knobValues[i],
                                         marks.draggedKnob == static_cast<int>(i));
    EditorPainting::drawLeftPanel(g, layout, snapshot, marks);
    for (size_t i = 0; i < layout.padAreas.size(); ++i)
    {
        const auto index = static_cast<int>(i);
        drawPad(g, padPictures[i], layout.padAreas[i], snapshot.pads[i], marks.selectedPad == index,
                marks.hoveredPad == index);
    }
}

void EditorPainter::drawBackdrop(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout)
{
    // Only the bounds are compared, so the layout must follow from them: another layout with equal
    // bounds would not show.
    if (!backdrop.isValid() || backdropBounds != bounds)
    {
        backdropBounds = bounds;
        backdrop = juce::Image(juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false,
                               juce::SoftwareImageType());
        juce::Graphics backdropGraphics(backdrop);
        // Bounds at 10, 20 move the origin to -10, -20, so their corner lands on pixel 0, 0 of the
        // image.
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
    {
        picture.view = view;
        picture.selected = selected;
        picture.hovered = hovered;
        picture.area = area;
        // The picture sits on whole pixels; the pad keeps its fractional position inside it.
        picture.origin = {static_cast<int>(std::floor(area.getX())) - padPictureMargin,
                          static_cast<int>(std::floor(area.getY())) - padPictureMargin};
        const auto width = static_cast<int>(std::ceil(area.getWidth())) + 2 * padPictureMargin + 1;
        const auto height = static_cast<int>(std::ceil(area.getHeight())) + 2 * padPictureMargin + 1;
        if (picture.image.getWidth() != width || picture.image.getHeight() != height)
            picture.image = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        else
            picture.image.clear(picture.image.getBounds());
        juce::Graphics padGraphics(picture.image);
        EditorPainting::drawPad(padGraphics, area - picture.origin.toFloat(), view, selected, hovered);
    }
    g.drawImageAt(picture.image, picture.origin.x, picture.origin.y);
}
