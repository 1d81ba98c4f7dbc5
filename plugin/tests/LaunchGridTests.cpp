#include "EngineQuestions.h"
#include "ProcessorDriver.h"
#include "engine/LaunchGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace EngineQuestions;
using namespace TestPackages;

TEST(LaunchGrid, QuantumForEachGridSizeAt120Bpm)
{
    // A beat lasts 48000 * 60 / 120 = 24000 samples, so 0.25 beats give 6000 and 4 beats give
    // 96000.
    const std::vector<std::pair<double, juce::int64>> cases = {
        {0.25, 6000}, {0.5, 12000}, {1.0, 24000}, {2.0, 48000}, {4.0, 96000}};
    for (const auto& [beats, quantum] : cases)
        EXPECT_EQ(LaunchGrid::quantumSamples(48000.0, beats, 120.0), quantum) << beats;
}

TEST(LaunchGrid, TempoZeroFallsBackToHalfSecondBeats)
{
    // Without a positive tempo a beat counts as half a second, 24000 samples. The long press of
    // 48000 equals two such beats, the same as at 120 BPM.
    EXPECT_EQ(LaunchGrid::quantumSamples(48000.0, 1.0, 0.0), 24000);
    EXPECT_EQ(LaunchGrid::longPressSamples(48000.0, 0.0), 48000);
    EXPECT_EQ(LaunchGrid::longPressSamples(48000.0, -5.0), 48000);
    EXPECT_EQ(LaunchGrid::longPressSamples(48000.0, 120.0), 48000);
}

TEST(LaunchGrid, TinyQuantumBecomesOneSample)
{
    // The exact step would be 0.24 samples. A step of 0 would leave no next grid point, hence the
    // minimum of 1.
    EXPECT_EQ(LaunchGrid::quantumSamples(48000.0, 0.00001, 120.0), 1);
    EXPECT_EQ(LaunchGrid::nextGridPoint(41, 1), 42);
}

TEST(LaunchGrid, ExtremeTempiAndGridSizesStayWithinSamplePositions)
{
    // The upper limit for a step. It is far below the largest 64-bit value, which leaves room to
    // add steps to positions.
    constexpr juce::int64 longest = 10'000'000'000'000'000;
    const auto infinity = std::numeric_limits<double>::infinity();
    // Huge and infinite lengths end at the limit. Negative and NaN beats, and a beat of no length
    // at infinite tempo, end at 1.
    const std::vector<std::tuple<double, double, juce::int64>> cases = {
        {1e300, 120.0, longest}, {infinity, 120.0, longest}, {1.0, 1e-300, longest},
        {-1e300, 120.0, 1},      {std::nan(""), 120.0, 1},   {1.0, infinity, 1}};
    for (const auto& [beats, bpm, quantum] : cases)
        EXPECT_EQ(LaunchGrid::quantumSamples(48000.0, beats, bpm), quantum) << beats << " beats at " << bpm;
    EXPECT_EQ(LaunchGrid::longPressSamples(48000.0, 1e-300), longest);
    EXPECT_EQ(LaunchGrid::nextGridPoint(123456, longest), longest);
}

TEST(LaunchGrid, GridPointIsStrictlyAfterReference)
{
    // A reference that lies on a grid point moves on to the next one: 6000 gives 12000, not 6000.
    const std::vector<std::pair<juce::int64, juce::int64>> cases = {{0, 6000}, {5999, 6000}, {6000, 12000}};
    for (const auto& [reference, expected] : cases)
        EXPECT_EQ(LaunchGrid::nextGridPoint(reference, 6000), expected) << reference;
}

TEST(LaunchGrid, NamesAndStepping)
{
    // Stepping wraps from 4 beats to 0.25. A size outside the list, such as 3, is named and
    // stepped like one bar.
    const std::vector<std::tuple<double, const char*, double>> cases = {
        {0.25, "1/16", 0.5}, {0.5, "1/8", 1.0},    {1.0, "1/4", 2.0},
        {2.0, "1/2", 4.0},   {4.0, "1 bar", 0.25}, {3.0, "1 bar", 0.25}};
    for (const auto& [beats, name, next] : cases)
    {
        EXPECT_EQ(LaunchGrid::quantizationName(beats), name) << beats;
        EXPECT_EQ(LaunchGrid::nextQuantization(beats), next) << beats;
    }
}

TEST(LaunchGrid, LoopGroupKeyIsLowercaseArgbWithoutLeadingZeros)
{
    PadAssignment pad;
    // The colour of a pad that was never given one. The key has the same form as Colour::toString,
    // which other tests use to look up loop groups.
    EXPECT_EQ(LaunchGrid::loopGroupKey(pad), "ff2b2f35");
    pad.colour = juce::Colour(0x0a0b0c0du);
    EXPECT_EQ(LaunchGrid::loopGroupKey(pad), "a0b0c0d");
}

TEST(LaunchGrid, LoopLikeByClipModeOrKind)
{
    PadAssignment pad;
    PadClip clip;
    // One of three properties is enough to make a pad loop-like. The test resets or spoils the
    // previous one before trying the next, so each is shown to work alone.
    EXPECT_FALSE(LaunchGrid::isLoopLike(pad, clip));
    clip.isLoop = true;
    EXPECT_TRUE(LaunchGrid::isLoopLike(pad, clip));
    clip.isLoop = false;
    pad.playbackMode = "hold";
    EXPECT_TRUE(LaunchGrid::isLoopLike(pad, clip));
    pad.playbackMode = "Hold";
    EXPECT_FALSE(LaunchGrid::isLoopLike(pad, clip)) << "texts compare exactly";
    pad.kind = "loop";
    EXPECT_TRUE(LaunchGrid::isLoopLike(pad, clip));
}

// The pair holds the sample of the press and the sample at which sound is expected to begin.
class PressOnGrid : public ::testing::TestWithParam<std::pair<juce::int64, int>>
{
};

TEST_P(PressOnGrid, StartsOnTheNextGridPoint)
{
    const auto [pressSample, expectedStart] = GetParam();
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(100, 0.5f), juce::Colour(0xffe53935)));

    // Long enough for the latest case, a 100-sample clip starting at 12000.
    const auto out = driver.render(13000, 512, {{pressSample, noteOn(36)}});
    // Stays -1 when the render is silent, so a start that never happens fails the comparison.
    int first = -1;
    for (int i = 0; i < out.audio.getNumSamples() && first < 0; ++i)
        if (out.audio.getSample(0, i) != 0.0f)
            first = i;
    EXPECT_EQ(first, expectedStart);
}

INSTANTIATE_TEST_SUITE_P(At120Bpm48kHz, PressOnGrid,
                         ::testing::Values(std::pair<juce::int64, int>{0, 6000},
                                           std::pair<juce::int64, int>{5999, 6000},
                                           std::pair<juce::int64, int>{6000, 12000}));

TEST(LaunchGrid, TwoPressesInOnePeriodGiveOneStartWithTheSecondNote)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(100, 0.5f), juce::Colour(0xffe53935)));

    {
        const juce::ScopedLock lock(driver.processor.processorLock);
        driver.processor.triggerPadLocked(0, 40, 100);
        driver.processor.triggerPadLocked(0, 41, 200);
    }
    driver.render(6100, 512);
    ASSERT_EQ(voices(driver.processor).size(), 1u);
    EXPECT_EQ(voices(driver.processor).front().note, 41);
}

TEST(LaunchGrid, BpmZeroUsesHalfSecondBeatsForTheGrid)
{
    Driver driver;
    auto package = makePackage(0.0);
    package.clips.push_back(makeConstantClip(100, 0.5f));
    addPad(package, 0, 0, juce::Colour(0xffe53935));
    driver.install(std::move(package));
    setLaunchGrid(driver.processor, 1.0);

    driver.processor.triggerPad(0);
    ASSERT_EQ(pendingTriggers(driver.processor).size(), 1u);
    EXPECT_EQ(pendingTriggers(driver.processor).front().startSample, 24000);
    EXPECT_EQ(statusText(driver.processor), "Queued: Pad 0 @ 1/4");
}
