// The painter keeps each pad as a picture made of kept layers. Whatever changes between repaints,
// the picture must come out exactly as a painter that draws everything afresh draws it, or the
// editor would show a stale pad.
#include "editor/EditorPainter.h"

#include <gtest/gtest.h>

namespace
{
EditorSnapshot snapshotOfLoadedPads()
{
    EditorSnapshot snapshot;
    for (size_t i = 0; i < snapshot.pads.size(); ++i)
    {
        auto& pad = snapshot.pads[i];
        pad.empty = i >= 60;
        pad.colour = juce::Colour::fromHSV(static_cast<float>(i) / 64.0f, 0.7f, 0.9f, 1.0f);
        pad.name = "Loop " + juce::String(i + 1);
        pad.note = 36 + static_cast<int>(i);
        for (int k = 0; k < 48; ++k)
            pad.waveform.push_back(0.5f +
                                   0.5f * std::sin(static_cast<float>(k + static_cast<int>(i)) * 0.4f));
    }
    return snapshot;
}

juce::Image paint(EditorPainter& painter, const EditorSnapshot& snapshot, const EditorMarks& marks)
{
    juce::Image image(juce::Image::RGB, EditorLayout::width, EditorLayout::height, true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    painter.paint(g, image.getBounds(), makeEditorLayout(image.getBounds()), snapshot, marks);
    return image;
}

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return count;
}

struct Step
{
    const char* what;
    std::function<void(EditorSnapshot&, EditorMarks&)> change;
};

// Each sequence is applied step by step to one painter; after every step its picture is compared
// with a fresh painter's. Going back to an emphasis a pad had before checks that a kept layer of
// that emphasis is not reused after the pad changed in between.
const std::vector<std::vector<Step>> sequences{
    {{"pad 5 lights up", [](auto& s, auto&) { s.pads[5].lit = true; }},
     {"pad 5 goes dark", [](auto& s, auto&) { s.pads[5].lit = false; }},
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
    {{"pad 2 is renamed", [](auto& s, auto&) { s.pads[2].name = "Bass line"; }},
     {"pad 2 gets another note", [](auto& s, auto&) { s.pads[2].note = 99; }},
     {"pad 2 gets another waveform", [](auto& s, auto&) { s.pads[2].waveform[10] = 1.0f; }},
     {"pad 2 is emptied", [](auto& s, auto&) { s.pads[2].empty = true; }},
     {"pad 61 is loaded", [](auto& s, auto&) { s.pads[61].empty = false; }}},
    {{"pad 9 is selected", [](auto&, auto& m) { m.selectedPad = 9; }},
     {"pad 9 is hovered too", [](auto&, auto& m) { m.hoveredPad = 9; }},
     {"pad 10 is hovered", [](auto&, auto& m) { m.hoveredPad = 10; }},
     {"every pad lights up",
      [](auto& s, auto&)
      {
          for (auto& pad : s.pads)
              pad.lit = true;
      }}},
};
} // namespace

TEST(EditorPainter, RepaintsMatchAPainterDrawingAfresh)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    for (const auto& sequence : sequences)
    {
        auto snapshot = snapshotOfLoadedPads();
        EditorMarks marks;
        EditorPainter kept;
        paint(kept, snapshot, marks);
        for (const auto& step : sequence)
        {
            SCOPED_TRACE(step.what);
            step.change(snapshot, marks);
            const auto shown = paint(kept, snapshot, marks);
            EditorPainter fresh;
            EXPECT_EQ(differingPixels(shown, paint(fresh, snapshot, marks)), 0);
            EXPECT_EQ(differingPixels(paint(kept, snapshot, marks), shown), 0)
                << "repainted without a change";
        }
    }
}
