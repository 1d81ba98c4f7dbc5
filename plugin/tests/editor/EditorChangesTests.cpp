// The editor repaints only the areas where a frame differs from the one before. An area too small
// leaves stale pixels on screen; the painter, told to draw only there, must complete the frame.
#include "editor/EditorChanges.h"

#include "EditorFrames.h"

#include <gtest/gtest.h>

using namespace EditorFrames;

namespace
{
const juce::Rectangle<int> window{EditorLayout::width, EditorLayout::height};

// Pixels that differ between the frames but lie outside `areas`.
int differingOutside(const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& areas)
{
    int count = 0;
    forEachPixelPair(a, b,
                     [&](int x, int y, juce::Colour p, juce::Colour q) {
                         count += p != q && !areas.containsPoint({x, y}) ? 1 : 0;
                     });
    return count;
}

juce::int64 pixelsIn(const juce::RectangleList<int>& areas)
{
    juce::RectangleList<int> merged(areas);
    merged.consolidate();
    juce::int64 total = 0;
    for (const auto& area : merged)
        total += static_cast<juce::int64>(area.getWidth()) * area.getHeight();
    return total;
}
} // namespace

TEST(EditorChanges, EveryChangedPixelLiesInAChangedArea)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto layout = makeEditorLayout(window);
    const auto before = snapshotOfLoadedPads();
    const EditorMarks beforeMarks;
    const auto first = paintAfresh(window, before, beforeMarks);
    for (const auto& step : everyKindOfChange())
    {
        SCOPED_TRACE(step.what);
        auto after = before;
        auto afterMarks = beforeMarks;
        step.change(after, afterMarks);
        const auto changed = EditorChanges::changedAreas(layout, before, beforeMarks, after, afterMarks);
        const auto next = paintAfresh(window, after, afterMarks);
        ASSERT_GT(differingPixels(first, next), 0) << "the change shows nowhere";
        EXPECT_EQ(differingOutside(first, next, changed), 0);
        EXPECT_LT(pixelsIn(changed), window.getWidth() * window.getHeight() / 4)
            << "far more than the change";
    }
}

TEST(EditorChanges, PaintingOnlyTheChangedAreasCompletesTheFrame)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto layout = makeEditorLayout(window);
    auto shown = snapshotOfLoadedPads();
    EditorMarks shownMarks;
    EditorPainter painter;
    auto screen = paintKept(painter, window, shown, shownMarks);
    for (const auto& step : everyKindOfChange())
    {
        SCOPED_TRACE(step.what);
        auto next = shown;
        auto nextMarks = shownMarks;
        step.change(next, nextMarks);
        {
            juce::Graphics g(screen);
            g.reduceClipRegion(EditorChanges::changedAreas(layout, shown, shownMarks, next, nextMarks));
            painter.paint(g, window, layout, next, nextMarks);
        }
        EXPECT_EQ(differingPixels(screen, paintAfresh(window, next, nextMarks)), 0);
        shown = next;
        shownMarks = nextMarks;
    }
}

TEST(EditorChanges, AFrameLikeTheLastHasNothingToRepaint)
{
    const auto layout = makeEditorLayout(window);
    const auto snapshot = snapshotOfLoadedPads();
    EXPECT_TRUE(EditorChanges::changedAreas(layout, snapshot, {}, snapshot, {}).isEmpty());
}
