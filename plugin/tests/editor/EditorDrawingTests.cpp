// Drawing facts checked on the real editor's picture, at the coordinates where they are drawn.
#include "EditorTestSupport.h"
#include "EngineQuestions.h"
#include "editor/EditorActions.h"

using namespace EngineQuestions;
using namespace EditorTestSupport;

namespace
{
const juce::Colour textColour{0xffefefe9};
const juce::Colour dimTextColour{0xffa6abaa};
const juce::Colour red{0xffe02020};

juce::Font bold(float height)
{
    return juce::Font(height, juce::Font::bold);
}

juce::Point<int> padCentre(const EditorLayout& layout, int pad)
{
    return layout.padAreas[static_cast<size_t>(pad)].getCentre().toInt();
}

// A point `distance` pixels left of the pad, at its vertical middle.
juce::Point<int> leftOfPad(const EditorLayout& layout, int pad, float distance)
{
    const auto area = layout.padAreas[static_cast<size_t>(pad)];
    return juce::Point<float>(area.getX() - distance, area.getCentreY()).toInt();
}

juce::Colour at(const juce::Image& image, juce::Point<int> point)
{
    return image.getPixelAt(point.x, point.y);
}

juce::Rectangle<int> cellValueBox(const EditorLayout& layout, int cell)
{
    const auto area = layout.infoCells[static_cast<size_t>(cell)];
    return juce::Rectangle<float>(area.getX() + 10.0f, area.getY() + 24.0f, area.getWidth() - 20.0f, 36.0f)
        .toNearestInt();
}

class EditorDrawing : public EditorFixture
{
};
} // namespace

TEST_F(EditorDrawing, BackgroundHeaderAndAccentLine)
{
    const auto image = render();
    const auto expectChannelNear = [](juce::Colour actual, int expectedRed, const char* what)
    { EXPECT_NEAR(actual.getRed(), expectedRed, 3) << what; };

    // Background: 0x23 at the top fading to 0x08 at the bottom, seen beside the panels.
    expectChannelNear(image.getPixelAt(5, 400), juce::roundToInt(0x23 + (0x08 - 0x23) * 400.0 / 780.0),
                      "background");
    expectChannelNear(image.getPixelAt(5, 775), juce::roundToInt(0x23 + (0x08 - 0x23) * 775.0 / 780.0),
                      "bottom");
    // Header band 0x27 lit from the top by 0x4a at alpha 0x61, fading out at y = 78.
    expectChannelNear(image.getPixelAt(400, 2),
                      juce::roundToInt(0x27 + (0x4a - 0x27) * (0x61 / 255.0) * (1 - 2 / 78.0)), "header top");
    expectChannelNear(image.getPixelAt(400, 70),
                      juce::roundToInt(0x27 + (0x4a - 0x27) * (0x61 / 255.0) * (1 - 70 / 78.0)),
                      "header bottom");
    // The dark rule under the header and the orange accent over its left 28 %.
    EXPECT_LT(brightness(image.getPixelAt(600, 78)), 12);
    const auto accent = image.getPixelAt(200, 76);
    EXPECT_GT(accent.getRed(), 170);
    EXPECT_GT(accent.getRed(), accent.getGreen() + 60);
    EXPECT_TRUE(isGreyish(image.getPixelAt(400, 76), 12)); // beyond 0.28 × 1280 = 358
}

TEST_F(EditorDrawing, NothingLoaded)
{
    const auto image = render();
    const auto& l = layout();
    EXPECT_LT(textDifference(image, {128, 110, 484, 32}, "No Track Loaded", bold(22.0f), textColour,
                             juce::Justification::centredLeft, TextFit::fitted),
              1.0);
    EXPECT_LT(textDifference(image, cellValueBox(l, 0), "120", bold(22.0f), textColour,
                             juce::Justification::centredLeft),
              1.0);
    EXPECT_LT(textDifference(image, cellValueBox(l, 1), "1/1", bold(22.0f), textColour,
                             juce::Justification::centredLeft),
              1.0);
    EXPECT_LT(textDifference(image, {126, 386, 100, 22}, "NO PAD", bold(11.0f), dimTextColour,
                             juce::Justification::centredLeft),
              1.0);

    // Empty pads: no glow around them and no tint on them.
    for (const auto pad : {1, 27, 63})
    {
        EXPECT_LT(redExcess(at(image, padCentre(l, pad))), 5) << pad;
        EXPECT_LT(brightness(at(image, leftOfPad(l, pad, 5.0f))), 40) << pad;
    }
}

TEST_F(EditorDrawing, WrongTextsAreTold)
{
    const auto image = render();
    const auto box = cellValueBox(layout(), 0);
    EXPECT_GT(textDifference(image, box, "127.5", bold(22.0f), textColour, juce::Justification::centredLeft),
              3.0);
    EXPECT_GT(textDifference(image, box, "", bold(22.0f), textColour, juce::Justification::centredLeft), 3.0);
}

TEST_F(EditorDrawing, TempoWithHalfBeat)
{
    install(packageWithPads(1, red, 127.5));
    const auto image = render();
    EXPECT_LT(textDifference(image, cellValueBox(layout(), 0), "127.5", bold(22.0f), textColour,
                             juce::Justification::centredLeft),
              1.0);
}

TEST_F(EditorDrawing, LoadedLitAndQueuedPads)
{
    constexpr int resting = 0, lit = 17, queued = 34, empty = 50;
    install(packageWithPads(40, red));
    processor.withEngine(
        [](SamplerEngine& engine)
        {
            SamplerEngineTestAccess::setPadLit(engine, lit, true);
            SamplerEngineTestAccess::markPadQueued(engine, "queued", queued);
        });
    editor->selectPad(60); // keep the selection ring away from the pads looked at
    const auto image = render();
    const auto& l = layout();

    EXPECT_GT(redExcess(at(image, padCentre(l, resting))), 40);
    EXPECT_LT(redExcess(at(image, padCentre(l, empty))), 5);

    // The glow reaches 9 pixels out from a lit pad, 5 from a queued one, 2 from a resting one.
    const auto glowAt = [&](int pad, float distance)
    { return redExcess(at(image, leftOfPad(l, pad, distance))); };
    EXPECT_GT(glowAt(lit, 7.0f), 30);
    EXPECT_GT(glowAt(queued, 4.0f), 15);
    EXPECT_LT(glowAt(queued, 7.0f), 5);
    EXPECT_LT(glowAt(resting, 4.0f), 5);

    // A queued pad has a light inner outline 5 pixels inside its edge.
    const auto innerLine = [&](int pad)
    {
        const auto area = l.padAreas[static_cast<size_t>(pad)].reduced(5.0f);
        return at(image, juce::Point<float>(area.getCentreX(), area.getBottom()).toInt());
    };
    EXPECT_GT(brightness(innerLine(queued)), brightness(innerLine(resting)) + 40);
}

TEST_F(EditorDrawing, SelectionRingWinsOverHover)
{
    editor->selectPad(9);
    mouseMove(layout().padAreas[9].getCentre());
    auto image = render();
    const auto ringOf = [&](int pad) { return at(image, leftOfPad(layout(), pad, 3.0f)); };
    const auto selectedRing = ringOf(9);
    EXPECT_GT(selectedRing.getRed(), 200);
    EXPECT_GT(selectedRing.getRed(), selectedRing.getBlue() + 80);

    mouseMove(layout().padAreas[10].getCentre());
    image = render();
    const auto hoverRing = at(image, leftOfPad(layout(), 10, 1.0f));
    EXPECT_TRUE(isGreyish(hoverRing, 10));
    EXPECT_GT(brightness(hoverRing), brightness(at(image, leftOfPad(layout(), 11, 1.0f))) + 25);
    EXPECT_LT(redExcess(ringOf(10)), 5); // no orange ring on a pad that is only hovered
}

TEST_F(EditorDrawing, LearnButtonFollowsTheLearnFlow)
{
    const auto learnBox = layout().learnArea.toNearestInt();
    const auto learnDifference = [&](const juce::String& text)
    {
        return textDifference(render(), learnBox, text, bold(10.5f), textColour, juce::Justification::centred,
                              TextFit::ellipsis, 3);
    };
    EXPECT_LT(learnDifference("LEARN"), 1.0);
    EditorActions::toggleMidiLearn(processor);
    EXPECT_LT(learnDifference("TOUCH"), 1.0);
    EXPECT_GT(learnDifference("LEARN"), 3.0);
    processor.touchHardwareControl("knob1");
    EXPECT_LT(learnDifference("LISTEN"), 1.0);
}
