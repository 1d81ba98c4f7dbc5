// The editor's frames on the display's vertical blanks: as often as its 41 ms period asks at any
// display rate, and no burst after a stall.
#include "editor/FramePace.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The times of the frames made on blanks `blankMs` apart from 0 up to `untilMs`.
std::vector<double> framesOnBlanks(FramePace& pace, double blankMs, double fromMs, double untilMs)
{
    std::vector<double> frames;
    for (auto now = fromMs; now < untilMs; now += blankMs)
        if (pace.isDue(now))
            frames.push_back(now);
    return frames;
}
} // namespace

TEST(FramePace, FramesComeAtTheirPeriodOnAverageAtAnyDisplayRate)
{
    constexpr auto period = TavrinSamplerAudioProcessorEditor::framePeriodMs;
    for (const auto blanksPerSecond : {30.0, 60.0, 100.0, 120.0, 144.0, 240.0})
    {
        SCOPED_TRACE(blanksPerSecond);
        FramePace pace(period);
        const auto blank = 1000.0 / blanksPerSecond;
        const auto frames = framesOnBlanks(pace, blank, 0.0, 10000.0);
        ASSERT_GT(frames.size(), 2u);
        const auto average = (frames.back() - frames.front()) / static_cast<double>(frames.size() - 1);
        EXPECT_NEAR(average, std::max(period, blank), 0.5);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_LT(frames[i] - frames[i - 1], std::max(period, blank) + blank + 1e-9)
                << "at " << frames[i];
    }
}

TEST(FramePace, AfterAStallFramesResumeAtTheirPeriodWithoutABurst)
{
    FramePace pace(41.0);
    framesOnBlanks(pace, 10.0, 0.0, 1000.0);
    // No blanks for two seconds (a hidden window), then blanks again.
    const auto frames = framesOnBlanks(pace, 10.0, 3000.0, 3200.0);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 3000.0) << "the first blank after the stall makes a frame";
    ASSERT_GT(frames.size(), 1u);
    EXPECT_GE(frames[1] - frames[0], 40.0) << "no catching up";
}
