#include "editor/EditorLayout.h"
#include "editor/EditorTexts.h"

#include <gtest/gtest.h>

namespace
{
using FloatRect = juce::Rectangle<float>;

const EditorLayout layout = makeEditorLayout({0, 0, EditorLayout::width, EditorLayout::height});

void expectNear(FloatRect actual, FloatRect expected, const std::string& what)
{
    constexpr float tolerance = 0.01f;
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance) << what;
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance) << what;
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), tolerance) << what;
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), tolerance) << what;
}
} // namespace

TEST(EditorLayout, PanelsAndSingleAreas)
{
    EXPECT_EQ(layout.headerArea, juce::Rectangle<int>(14, 14, 1252, 62));
    EXPECT_EQ(layout.centrePanel, juce::Rectangle<int>(96, 86, 548, 680));
    EXPECT_EQ(layout.padPanel, juce::Rectangle<int>(662, 86, 604, 680));

    const std::vector<std::tuple<const char*, FloatRect, FloatRect>> cases = {
        {"control strip", layout.controlStrip, {14, 86, 70, 680}},
        {"learn", layout.learnArea, {22, 94, 54, 36}},
        {"title box", layout.titleBox, {114, 104, 512, 44}},
        {"bank bar", layout.bankBar, {114, 252, 512, 52}},
        {"pad info", layout.padInfoArea, {114, 378, 512, 150}},
        {"pad info waveform", layout.padInfoWaveform, {126, 412, 488, 82}},
        // The Standalone's window check reads the status from there.
        {"status", layout.statusArea, {114, 686, 512, 62}},
    };
    for (const auto& [what, actual, expected] : cases)
        expectNear(actual, expected, what);
}

TEST(EditorLayout, HeaderButtonsFromTheRight)
{
    const std::array<juce::Rectangle<int>, EditorLayout::numHeaderButtons> expected{{{714, 28, 74, 34},
                                                                                     {804, 28, 32, 34},
                                                                                     {852, 28, 32, 34},
                                                                                     {900, 28, 116, 34},
                                                                                     {1032, 28, 62, 34},
                                                                                     {1110, 28, 84, 34},
                                                                                     {1210, 28, 48, 34}}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(layout.headerButtons[i], expected[i]) << i;
}

TEST(EditorLayout, RowsAndColumnsOfControls)
{
    const std::array<float, 8> knobY{148, 207, 266, 325, 384, 443, 502, 561};
    for (size_t i = 0; i < knobY.size(); ++i)
        expectNear(layout.knobAreas[i], {27, knobY[i], 44, 44}, "knob " + std::to_string(i));

    const std::array<float, 5> presetX{114, 218, 322, 426, 530};
    for (size_t k = 0; k < presetX.size(); ++k)
        expectNear(layout.presetAreas[k], {presetX[k], 328, 96, 34}, "preset " + std::to_string(k));

    const std::array<float, 4> cellX{114, 242, 370, 498};
    for (size_t k = 0; k < cellX.size(); ++k)
        expectNear(layout.infoCells[k], {cellX[k], 166, 122, 68}, "cell " + std::to_string(k));

    for (size_t i = 0; i < layout.faderAreas.size(); ++i)
    {
        const auto x = 114.0f + static_cast<float>(i) * 52.1f;
        expectNear(layout.faderAreas[i], {x, 546, 43.1f, 74}, "fader " + std::to_string(i));
        expectNear(layout.momentaryAreas[i], {x + 12.55f, 632, 18, 18}, "momentary " + std::to_string(i));
    }

    const std::array<float, 6> transportX{930, 986, 1042, 1098, 1154, 1210};
    for (size_t i = 0; i < transportX.size(); ++i)
        expectNear(layout.transportAreas[i], {transportX[i], 99, 48, 32}, "transport " + std::to_string(i));
}

TEST(EditorLayout, PadGridIsCentredRowByRow)
{
    const std::vector<std::tuple<int, float, float>> cases = {{0, 670.0f, 159.0f},
                                                              {7, 670.0f + 7 * 74.75f, 159.0f},
                                                              {8, 670.0f, 159.0f + 74.75f},
                                                              {63, 1193.25f, 682.25f}};
    for (const auto& [pad, x, y] : cases)
        expectNear(layout.padAreas[static_cast<size_t>(pad)], {x, y, 64.75f, 64.75f},
                   "pad " + std::to_string(pad));
}

TEST(EditorLayout, HitTestingTruncatesAndExcludesTheFarEdges)
{
    const std::vector<std::tuple<juce::Point<float>, int>> cases = {
        {{670.0f, 159.0f}, 0},   // top-left corner belongs to the pad
        {{669.9f, 170.0f}, -1},  // truncated to 669: left of the grid
        {{734.9f, 170.0f}, 0},   // 734 < 670 + 64.75
        {{735.5f, 170.0f}, -1},  // in the gap between pads
        {{745.0f, 170.0f}, 1},   // next column
        {{1257.9f, 746.9f}, 63}, // last pad, near its far corner
        {{-3.0f, -3.0f}, -1},
    };
    for (const auto& [position, pad] : cases)
        EXPECT_EQ(indexOfAreaContaining(layout.padAreas, wholePixels(position)), pad)
            << position.x << "," << position.y;
}

TEST(EditorTexts, TempoAndBankTexts)
{
    const std::vector<std::pair<double, const char*>> tempos = {
        {120.0, "120"}, {100.0, "100"}, {127.5, "127.5"}, {127.25, "127.3"}, {120.04, "120"}, {96.0, "96"}};
    for (const auto& [bpm, text] : tempos)
        EXPECT_EQ(EditorTexts::tempoText(bpm), text) << bpm;

    EXPECT_EQ(EditorTexts::bankText(0, 0), "1/1");
    EXPECT_EQ(EditorTexts::bankText(2, 4), "3/4");
}

TEST(EditorTexts, LearnButtonAndControlIds)
{
    EXPECT_EQ(EditorTexts::learnButtonText(false, true), "LEARN");
    EXPECT_EQ(EditorTexts::learnButtonText(true, false), "TOUCH");
    EXPECT_EQ(EditorTexts::learnButtonText(true, true), "LISTEN");
    EXPECT_EQ(EditorTexts::controlId("button", 9), "button10");
}
