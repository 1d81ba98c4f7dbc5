#include "editor/EditorPainter.h"

#include "editor/CentrePanelPainting.h"
#include "editor/EditorChanges.h"
#include "editor/HeaderPainting.h"
#include "editor/PadPainting.h"
#include "editor/PanelPainting.h"

void EditorPainter::paint(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout,
                          const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        EditorPainting::drawEditor(g, bounds, layout, snapshot, marks);
        return;
    }

    refreshPanel(bounds, layout, snapshot, marks);
    g.drawImageAt(panel, bounds.getX(), bounds.getY());
    EditorPainting::drawPlayhead(g, layout.padInfoWaveform, snapshot.playheadProgress);
    for (size_t i = 0; i < layout.padAreas.size(); ++i)
    {
        const auto area = layout.padAreas[i];
        if (!g.clipRegionIntersects(EditorPainting::padExtent(area)))
            continue;
        const auto index = static_cast<int>(i);
        const auto placed = padPictures.picture(i, area, snapshot.pads[i], marks.selectedPad == index,
                                                marks.hoveredPad == index);
        g.drawImageAt(placed.image, placed.origin.x, placed.origin.y);
    }
}

void EditorPainter::refreshPanel(juce::Rectangle<int> bounds, const EditorLayout& layout,
                                 const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    if (!panel.isValid() || panelBounds != bounds)
    {
        drawWholePanel(bounds, layout, snapshot, marks);
        return;
    }
    panelChanges.clear();
    EditorChanges::addPanelChanges(panelChanges, layout, panelSnapshot, panelMarks, snapshot, marks);
    if (panelChanges.isEmpty())
        return;

    // The changed parts are drawn again over their piece of the backdrop, together with whatever
    // else reaches into them, in the order the whole panel is drawn.
    juce::Graphics g(panel);
    g.setOrigin(-bounds.getPosition());
    g.reduceClipRegion(panelChanges);
    g.drawImageAt(backdrop, bounds.getX(), bounds.getY());
    EditorPainting::drawPanelContents(g, layout, snapshot, marks);
    panelSnapshot = snapshot;
    panelMarks = marks;
}

void EditorPainter::drawWholePanel(juce::Rectangle<int> bounds, const EditorLayout& layout,
                                   const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    panelBounds = bounds;
    backdrop = juce::Image(juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false,
                           juce::SoftwareImageType());
    {
        juce::Graphics g(backdrop);
        g.setOrigin(-bounds.getPosition());
        EditorPainting::drawBackdrop(g, bounds, layout);
    }
    panel = backdrop.createCopy();
    juce::Graphics g(panel);
    g.setOrigin(-bounds.getPosition());
    EditorPainting::drawPanelContents(g, layout, snapshot, marks);
    panelSnapshot = snapshot;
    panelMarks = marks;
}
