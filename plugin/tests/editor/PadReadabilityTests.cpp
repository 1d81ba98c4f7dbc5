// A pad's texts drawn by the real pad painting at the editor's pad size: the name and the note
// number keep apart, and the name stands out from every pad colour.
#include "editor/EditorLayout.h"
#include "editor/PadPainting.h"

#include <gtest/gtest.h>

namespace
{
const auto padArea = makeEditorLayout({0, 0, EditorLayout::width, EditorLayout::height}).padAreas[0];

PadView loadedPad(juce::Colour colour, const juce::String& name, int note)
{
    PadView pad;
    pad.empty = false;
    pad.colour = colour;
    pad.name = name;
    pad.note = note;
    pad.waveform.assign(48, 0.5f);
    return pad;
}

juce::Image drawn(const PadView& pad)
{
    juce::Image image(juce::Image::RGB, 120, 120, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xff101216));
    const auto area = padArea.withPosition(20.0f, 20.0f);
    EditorPainting::drawPadBase(g, area, pad);
    EditorPainting::drawPadSurface(g, area, pad);
    return image;
}

// Pixels where the two pictures differ.
std::vector<juce::Point<int>> differences(const juce::Image& a, const juce::Image& b)
{
    std::vector<juce::Point<int>> points;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                points.push_back({x, y});
    return points;
}

const std::vector<juce::Colour> padColours{
    juce::Colour(0xff000000), juce::Colour(0xff1d2a6b), juce::Colour(0xffe02020), juce::Colour(0xff2ec27e),
    juce::Colour(0xfff5c211), juce::Colour(0xff808080), juce::Colour(0xff9141ac), juce::Colour(0xffffffff)};
} // namespace

TEST(PadReadability, NameAndNoteNumberNeverShareAPixel)
{
    const auto texts = EditorPainting::padTextAreas(padArea.withPosition(20.0f, 20.0f));
    const auto noteBox = texts.note.getSmallestIntegerContainer();
    for (const auto& colour : padColours)
    {
        const auto longName = "Verse Beat Loop Long Name";
        const auto withName = drawn(loadedPad(colour, longName, 36));
        for (const auto point : differences(withName, drawn(loadedPad(colour, {}, 36))))
            ASSERT_FALSE(noteBox.contains(point)) << "name reaches the note at " << point.toString();
        const auto noteChanged = differences(withName, drawn(loadedPad(colour, longName, 88)));
        ASSERT_FALSE(noteChanged.empty());
        for (const auto point : noteChanged)
            ASSERT_TRUE(noteBox.contains(point)) << "note outside its box at " << point.toString();
    }
}

// The strongest pixel of the name against the face under it, as a reader sees the letters' cores.
TEST(PadReadability, NamesStandOutOnEveryPadColour)
{
    for (const auto& colour : padColours)
    {
        const auto withName = drawn(loadedPad(colour, "Kick", 36));
        const auto face = drawn(loadedPad(colour, {}, 36));
        float best = 1.0f;
        for (const auto point : differences(withName, face))
            best = std::max(best, EditorPainting::contrastRatio(withName.getPixelAt(point.x, point.y),
                                                                face.getPixelAt(point.x, point.y)));
        EXPECT_GE(best, 4.5f) << colour.toDisplayString(false);
    }
}
