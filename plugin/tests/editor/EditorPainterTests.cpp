// The painter keeps the panel and each pad as pictures. Whatever changes between repaints, the
// frame must come out exactly as drawing everything afresh draws it, or the editor would show a
// stale part.
#include "EditorFrames.h"

#include <gtest/gtest.h>

using namespace EditorFrames;

namespace
{
const juce::Rectangle<int> window{EditorLayout::width, EditorLayout::height};

// Each sequence is applied step by step to one painter. Going back to an emphasis a pad had before
// checks that a kept layer of that emphasis is not reused after the pad changed in between; going
// back to an earlier look checks that its kept picture is the right one.
const std::vector<std::vector<Step>> sequences{
    {{"pad 5 goes dark", [](auto& s, auto&) { s.pads[5].lit = false; }},
     {"pad 5 is queued", [](auto& s, auto&) { s.pads[5].queued = true; }},
     {"pad 5 lights up while queued", [](auto& s, auto&) { s.pads[5].lit = true; }}},
    {{"pad 7 lights up", [](auto& s, auto&) { s.pads[7].lit = true; }},
     {"pad 7 goes dark and gets a new colour",
      [](auto& s, auto&)
      {
          s.pads[7].lit = false;
          s.pads[7].colour = juce::Colours::limegreen;
      }},
     {"pad 7 lights up again", [](auto& s, auto&) { s.pads[7].lit = true; }}},
    {{"pad 9 is selected", [](auto&, auto& m) { m.selectedPad = 9; }},
     {"pad 9 is hovered too", [](auto&, auto& m) { m.hoveredPad = 9; }},
     {"pad 10 is hovered", [](auto&, auto& m) { m.hoveredPad = 10; }},
     {"every pad lights up",
      [](auto& s, auto&)
      {
          for (auto& pad : s.pads)
              pad.lit = true;
      }}},
    {{"pad 12 takes pad 3's look",
      [](auto& s, auto&)
      {
          s.pads[12] = s.pads[3];
          s.pads[3].name = "Moved";
      }},
     {"pad 3 takes its look back", [](auto& s, auto&) { s.pads[3] = s.pads[12]; }}},
    {{"the bank switches",
      [](auto& s, auto&)
      {
          for (auto& pad : s.pads)
          {
              pad.colour = pad.colour.withRotatedHue(0.5f);
              pad.name = "Fill " + pad.name;
          }
      }},
     {"and back",
      [](auto& s, auto&)
      {
          for (auto& pad : s.pads)
          {
              pad.colour = pad.colour.withRotatedHue(0.5f);
              pad.name = pad.name.fromFirstOccurrenceOf("Fill ", false, false);
          }
      }}},
};

void expectLikeAfresh(EditorPainter& kept, const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    const auto shown = paintKept(kept, window, snapshot, marks);
    EXPECT_EQ(differingPixels(shown, paintAfresh(window, snapshot, marks)), 0);
    EXPECT_EQ(differingPixels(paintKept(kept, window, snapshot, marks), shown), 0)
        << "repainted without a change";
}
} // namespace

TEST(EditorPainter, EveryKindOfChangeComesOutAsDrawnAfresh)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto snapshot = snapshotOfLoadedPads();
    EditorMarks marks;
    EditorPainter kept;
    expectLikeAfresh(kept, snapshot, marks);
    for (const auto& step : everyKindOfChange())
    {
        SCOPED_TRACE(step.what);
        step.change(snapshot, marks);
        expectLikeAfresh(kept, snapshot, marks);
    }
}

TEST(EditorPainter, KeptPicturesComeBackOnlyForTheirOwnLook)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    for (const auto& sequence : sequences)
    {
        auto snapshot = snapshotOfLoadedPads();
        EditorMarks marks;
        EditorPainter kept;
        paintKept(kept, window, snapshot, marks);
        for (const auto& step : sequence)
        {
            SCOPED_TRACE(step.what);
            step.change(snapshot, marks);
            expectLikeAfresh(kept, snapshot, marks);
        }
    }
}

// A new window size moves every part; a scaled context would blur pictures kept at one physical
// pixel per editor pixel. Neither may show what was kept for the other.
TEST(EditorPainter, SizeAndScaleChangesDrawAfresh)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto snapshot = snapshotOfLoadedPads();
    const EditorMarks marks;
    const juce::Rectangle<int> larger{1400, 860};
    struct Frame
    {
        const char* what;
        juce::Rectangle<int> bounds;
        float scale;
    };
    const std::vector<Frame> frames{{"the window's own size", window, 1.0f},
                                    {"a larger window", larger, 1.0f},
                                    {"twice the pixels", larger, 2.0f},
                                    {"one and a half times the pixels", window, 1.5f},
                                    {"the window's own size again", window, 1.0f}};
    EditorPainter kept;
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.what);
        EXPECT_EQ(differingPixels(paintKept(kept, frame.bounds, snapshot, marks, frame.scale),
                                  paintAfresh(frame.bounds, snapshot, marks, frame.scale)),
                  0);
    }
}

// Kept at the context's physical pixels, pictures are copied, not stretched: at every scale the
// frame is the editor drawn straight at that scale but for rounding: a few levels on some edges and
// the odd glyph, under 1 % of the pixels. A picture stretched from another scale blurs every edge
// (a third of the pixels or more).
TEST(EditorPainter, ScaledFramesAreSharp)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto snapshot = snapshotOfLoadedPads();
    EditorMarks marks;
    marks.selectedPad = 9;
    EditorPainter kept;
    for (const auto scale : {1.0f, 2.0f, 1.5f, 1.0f})
    {
        SCOPED_TRACE(scale);
        const auto straight = paintStraight(window, snapshot, marks, scale);
        EXPECT_LT(pixelsDifferingBeyond(paintKept(kept, window, snapshot, marks, scale), straight, 3),
                  straight.getWidth() * straight.getHeight() / 50);
    }
}
