#include "editor/EditorPainter.h"

#include "editor/CentrePanelPainting.h"
#include "editor/EditorChanges.h"
#include "editor/HeaderPainting.h"
#include "editor/PadPainting.h"
#include "editor/PanelPainting.h"

namespace
{
// Draws editor pixels of `bounds` onto an image of its physical pixels.
void drawInPhysicalPixels(juce::Graphics& g, juce::Rectangle<int> bounds, float scale)
{
    g.addTransform(juce::AffineTransform::translation(-bounds.getPosition().toFloat()).scaled(scale));
}

// Copies an image of physical pixels whose top-left corner is at `origin` (physical pixels).
void drawPhysicalPixels(juce::Graphics& g, const juce::Image& image, juce::Point<float> origin, float scale)
{
    g.drawImageTransformed(image, juce::AffineTransform::translation(origin).scaled(1.0f / scale));
}
} // namespace

void EditorPainter::paint(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
                          const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    refreshPanel(bounds, scale, layout, snapshot, marks);
    padPictures.usePackage(snapshot.packageGeneration, snapshot.bankCount);
    drawPhysicalPixels(g, panel, bounds.getPosition().toFloat() * scale, scale);
    EditorPainting::drawPlayhead(g, layout.padInfoWaveform, snapshot.playheadProgress);
    for (size_t i = 0; i < layout.padAreas.size(); ++i)
    {
        const auto area = layout.padAreas[i];
        if (!g.clipRegionIntersects(EditorPainting::padExtent(area)))
            continue;
        const auto index = static_cast<int>(i);
        const auto placed = padPictures.picture(i, area, snapshot.pads[i], marks.selectedPad == index,
                                                marks.hoveredPad == index, scale);
        drawPhysicalPixels(g, placed.image, placed.origin.toFloat(), scale);
    }
}

void EditorPainter::preparePads(const EditorLayout& layout, const EditorSnapshot& shown,
                                const std::array<PadView, EditorLayout::numPads>& pads,
                                const EditorMarks& marks, int first, int count)
{
    if (!panel.isValid())
        return;
    padPictures.usePackage(shown.packageGeneration, shown.bankCount);
    for (auto i = first; i < std::min(first + count, EditorLayout::numPads); ++i)
    {
        const auto slot = static_cast<size_t>(i);
        padPictures.picture(slot, layout.padAreas[slot], pads[slot], marks.selectedPad == i,
                            marks.hoveredPad == i, panelScale);
    }
}

void EditorPainter::refreshPanel(juce::Rectangle<int> bounds, float scale, const EditorLayout& layout,
                                 const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    if (!panel.isValid() || panelBounds != bounds || panelScale != scale)
    {
        drawWholePanel(bounds, scale, layout, snapshot, marks);
        return;
    }
    panelChanges.clear();
    EditorChanges::addPanelChanges(panelChanges, layout, panelSnapshot, panelMarks, snapshot, marks);
    if (panelChanges.isEmpty())
        return;

    // The changed parts are drawn again over their piece of the backdrop, together with whatever
    // else reaches into them, in the order the whole panel is drawn.
    juce::Graphics g(panel);
    drawInPhysicalPixels(g, bounds, scale);
    g.reduceClipRegion(panelChanges);
    drawPhysicalPixels(g, backdrop, bounds.getPosition().toFloat() * scale, scale);
    EditorPainting::drawPanelContents(g, layout, snapshot, marks);
    panelSnapshot = snapshot;
    panelMarks = marks;
}

void EditorPainter::drawWholePanel(juce::Rectangle<int> bounds, float scale, const EditorLayout& layout,
                                   const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    panelBounds = bounds;
    panelScale = scale;
    const auto physical = (bounds.toFloat() * scale).getSmallestIntegerContainer();
    backdrop = juce::Image(juce::Image::RGB, physical.getWidth(), physical.getHeight(), false,
                           juce::SoftwareImageType());
    {
        juce::Graphics g(backdrop);
        drawInPhysicalPixels(g, bounds, scale);
        EditorPainting::drawBackdrop(g, bounds, layout);
    }
    panel = backdrop.createCopy();
    juce::Graphics g(panel);
    drawInPhysicalPixels(g, bounds, scale);
    EditorPainting::drawPanelContents(g, layout, snapshot, marks);
    panelSnapshot = snapshot;
    panelMarks = marks;
}
