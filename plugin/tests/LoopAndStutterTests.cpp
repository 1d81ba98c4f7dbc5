#include "EngineQuestions.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

using namespace EngineQuestions;
using namespace TestPackages;

namespace
{
const juce::Colour blue{0xff1e88e5};
const juce::Colour orange{0xffff8000};
constexpr float gain = SamplerEngine::voiceGain;

// Pad 0 and pad 1 are loops of one colour (values 0.1 and 0.2), pad 2 a loop of another colour
// (0.4); loops last 1000 samples.
SamplerPackage makeLoopPackage()
{
    // The three levels differ, also when added, so the output level tells which loops are
    // sounding.
    auto package = makePackage();
    for (const auto value : {0.1f, 0.2f, 0.4f})
    {
        package.clips.push_back(makeConstantClip(1000, value));
        package.clips.back().isLoop = true;
    }
    addPad(package, 0, 0, blue, "Loop A");
    addPad(package, 1, 1, blue, "Loop B");
    addPad(package, 2, 2, orange, "Loop C");
    return package;
}

// Searches the left channel with a small tolerance for rounding; -1 means the level never occurs.
int firstSampleAtOrAfter(const juce::AudioBuffer<float>& audio, int from, float value)
{
    for (int i = from; i < audio.getNumSamples(); ++i)
        if (std::abs(audio.getSample(0, i) - value) < 1e-6f)
            return i;
    return -1;
}

// Holds pad 0 from sample 0 so that its loop is armed at 48000 and starts at 54000; renders up to
// 55100, just past the loop's first wrap at 55000.
TestPackages::Rendered startLoopA(Driver& driver)
{
    // The release at 50000 comes after the long press at 48000, when the loop is already armed.
    // Since 48000 is itself a grid point, the start moves to the next one, 54000.
    return driver.render(55100, 512, {{0, noteOn(36)}, {50000, noteOff(36)}});
}
} // namespace

TEST(Stutter, ReleaseBeforeTheGridPointPreventsTheStart)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(20000, 0.5f), blue));
    setStutterMode(driver.processor, true);

    const auto out = driver.render(12000, 512, {{0, noteOn(36)}, {3000, noteOff(36)}});
    EXPECT_EQ(out.audio.getMagnitude(0, 0, 12000), 0.0f);
}

TEST(Stutter, ReleaseSilencesFromTheFirstSampleOfItsBlock)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(20000, 0.5f), blue));
    setStutterMode(driver.processor, true);

    const auto out = driver.render(12000, 512, {{0, noteOn(36)}, {9000, noteOff(36)}});
    EXPECT_EQ(out.audio.getSample(0, 5999), 0.0f);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 6000), 0.5f * gain);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 8703), 0.5f * gain);
    EXPECT_EQ(out.audio.getMagnitude(0, 8704, 12000 - 8704), 0.0f);
}

TEST(Stutter, ModeNameAndTriggerModeReleaseChangesNothing)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(20000, 0.5f), blue));
    EXPECT_EQ(driver.processor.getTriggerModeName(), "Trigger");

    const auto out = driver.render(12000, 512, {{0, noteOn(36)}, {9000, noteOff(36)}});
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 11999), 0.5f * gain);
    setStutterMode(driver.processor, true);
    EXPECT_EQ(driver.processor.getTriggerModeName(), "Stutter");
}

TEST(LongPress, ArmsTheLoopOnTheGridAndCutsTheOneShot)
{
    Driver driver;
    auto package = makePackage();
    std::vector<float> ramp(100000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1) / 100000.0f;
    package.clips.push_back(makeClip(std::vector<std::vector<float>>{ramp}));
    package.clips.back().isLoop = true;
    addPad(package, 0, 0, blue, "Groove");
    driver.install(std::move(package));

    const auto out = driver.render(48512, 512, {{0, noteOn(36)}});
    EXPECT_EQ(statusText(driver.processor), "Loop armed: Groove");
    ASSERT_EQ(pendingTriggers(driver.processor).size(), 1u);
    EXPECT_EQ(pendingTriggers(driver.processor).front().startSample, 54000);
    EXPECT_TRUE(pendingTriggers(driver.processor).front().looping);

    const auto more = driver.render(6000, 512);
    // Sample 54000 is index 5488 of the second render.
    EXPECT_NEAR(more.audio.getSample(0, 5487), ramp[47999] * gain, 1e-6) << "the one-shot plays up to 54000";
    EXPECT_NEAR(more.audio.getSample(0, 5488), ramp[0] * gain, 1e-6) << "the loop restarts the clip";
    ASSERT_EQ(voices(driver.processor).size(), 1u);
    EXPECT_TRUE(voices(driver.processor).front().looping);
    EXPECT_EQ(playingPadOfGroup(driver.processor, blue), 0);
}

TEST(LoopGroups, QueuedLoopTakesOverAtTheLoopEndInTheSameSample)
{
    Driver driver;
    driver.install(makeLoopPackage());
    startLoopA(driver);
    ASSERT_EQ(playingPadOfGroup(driver.processor, blue), 0);

    driver.render(100, 100, {{55110, noteOn(37)}, {55120, noteOff(37)}});
    EXPECT_EQ(statusText(driver.processor), "Queued loop: Loop B");
    EXPECT_EQ(queuedPadOfGroup(driver.processor, blue), 1);

    // Loop A started at 54000 and lasts 1000 samples: it wraps at 55000, 56000, ...; B takes over
    // at the first end after the press, 56000.
    const auto out = driver.render(2000, 512);
    const auto takeover = 56000 - 55200;
    EXPECT_FLOAT_EQ(out.audio.getSample(0, takeover - 1), 0.1f * gain);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, takeover), 0.2f * gain);
    EXPECT_EQ(statusText(driver.processor), "Playing: Loop B");
    const auto group = loopGroupOf(driver.processor, blue);
    EXPECT_EQ(group.activePad, 1);
    EXPECT_EQ(group.queuedPad, -1);
    ASSERT_EQ(voices(driver.processor).size(), 1u);
    EXPECT_EQ(voices(driver.processor).front().padIndex, 1);
}

TEST(LoopGroups, PressingTheQueuedPadAgainClearsTheQueue)
{
    Driver driver;
    driver.install(makeLoopPackage());
    startLoopA(driver);

    driver.render(100, 100,
                  {{55110, noteOn(37)}, {55120, noteOff(37)}, {55130, noteOn(37)}, {55140, noteOff(37)}});
    EXPECT_EQ(statusText(driver.processor), "Loop queue cleared");
    const auto out = driver.render(3000, 512);
    EXPECT_EQ(firstSampleAtOrAfter(out.audio, 0, 0.2f * gain), -1) << "A keeps looping";
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 2999), 0.1f * gain);
}

TEST(LoopGroups, PressingThePlayingLoopPadHoldsIt)
{
    for (const bool stutter : {false, true})
    {
        Driver driver;
        driver.install(makeLoopPackage());
        startLoopA(driver);
        setStutterMode(driver.processor, stutter);
        driver.render(100, 100, {{55110, noteOn(36)}});
        EXPECT_EQ(statusText(driver.processor), stutter ? "Loop held: Loop A" : "Hold to stop loop: Loop A");
        EXPECT_TRUE(pendingTriggers(driver.processor).empty());
    }
}

TEST(LoopGroups, LoopsOfTwoColoursPlayTogether)
{
    Driver driver;
    driver.install(makeLoopPackage());
    const auto out = driver.render(
        56000, 512, {{0, noteOn(36)}, {0, noteOn(38)}, {50000, noteOff(36)}, {50000, noteOff(38)}});
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 55500), (0.1f + 0.4f) * gain);
    EXPECT_EQ(voices(driver.processor).size(), 2u);
}

TEST(LoopGroups, LongPressOnThePlayingLoopStopsItInTriggerModeOnly)
{
    for (const bool stutter : {false, true})
    {
        Driver driver;
        driver.install(makeLoopPackage());
        startLoopA(driver);
        setStutterMode(driver.processor, stutter);

        // Held from 55100: the long press falls at 103100, the stop on the grid point after it.
        const auto out = driver.render(55000, 512, {{55100, noteOn(36)}});
        const auto stopAt = 108000 - 55100;
        if (stutter)
        {
            EXPECT_FLOAT_EQ(out.audio.getSample(0, 54999), 0.1f * gain);
            EXPECT_EQ(playingPadOfGroup(driver.processor, blue), 0);
        }
        else
        {
            EXPECT_FLOAT_EQ(out.audio.getSample(0, stopAt - 1), 0.1f * gain);
            EXPECT_EQ(out.audio.getMagnitude(0, stopAt, 55000 - stopAt), 0.0f);
            EXPECT_EQ(statusText(driver.processor), "Loop stopped");
            EXPECT_EQ(playingPadOfGroup(driver.processor, blue), -1);
        }
    }
}

TEST(LoopGroups, QueuedPadThatCannotPlayIsForgottenAtTheLoopEnd)
{
    Driver driver;
    driver.install(makeLoopPackage());
    startLoopA(driver);
    driver.render(100, 100, {{55110, noteOn(37)}, {55120, noteOff(37)}});
    driver.processor.withEngine([](SamplerEngine& engine)
                                { SamplerEngineTestAccess::emptyPad(engine, 0, 1); });
    const auto out = driver.render(2000, 512);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 1500), 0.1f * gain);
    EXPECT_EQ(queuedPadOfGroup(driver.processor, blue), -1);
    EXPECT_EQ(playingPadOfGroup(driver.processor, blue), 0);
}

// Pad 0 holds a 1000-sample loop; the 1/16 grid is 6000 samples. A click is a press and a release
// 100 samples later; a hold lasts past the two-beat long press.
TEST(LoopModes, AClickPlaysOnceWhenHoldingLoopsAndLoopsWhenToggling)
{
    struct Case
    {
        const char* what;
        SamplerEngine::LoopMode mode;
        juce::int64 releaseAt;
        bool loopingAt30000;
        bool loopingAt58000;
    };
    // Holding arms the loop at 48100 and starts it on the grid point at 54000.
    const std::vector<Case> cases = {
        {"click, hold to loop", SamplerEngine::LoopMode::holdToLoop, 200, false, false},
        {"hold, hold to loop", SamplerEngine::LoopMode::holdToLoop, 50000, false, true},
        {"click, toggle", SamplerEngine::LoopMode::toggle, 200, true, true},
        {"hold, toggle: the hold changes nothing", SamplerEngine::LoopMode::toggle, 50000, true, true},
    };
    for (const auto& c : cases)
    {
        Driver driver;
        driver.install(makeLoopPackage());
        driver.processor.withEngine([&c](SamplerEngine& engine) { engine.setLoopMode(c.mode); });
        const auto out = driver.render(60512, 512, {{100, noteOn(36)}, {c.releaseAt, noteOff(36)}});
        EXPECT_FLOAT_EQ(out.audio.getSample(0, 6500), 0.1f * gain) << c.what;
        EXPECT_EQ(out.audio.getSample(0, 30000), c.loopingAt30000 ? 0.1f * gain : 0.0f) << c.what;
        EXPECT_EQ(out.audio.getSample(0, 58000), c.loopingAt58000 ? 0.1f * gain : 0.0f) << c.what;
        EXPECT_EQ(statusText(driver.processor), "Playing: Loop A") << c.what;
    }
}

TEST(LoopModes, ASecondClickStopsATogglingLoopAtTheNextGridPoint)
{
    Driver driver;
    driver.install(makeLoopPackage());
    driver.processor.withEngine([](SamplerEngine& engine)
                                { engine.setLoopMode(SamplerEngine::LoopMode::toggle); });
    driver.render(12000, 512, {{100, noteOn(36)}, {200, noteOff(36)}});

    // Clicked again at 12100: it loops on up to the grid point at 18000, then falls silent.
    const auto out = driver.render(12000, 512, {{12100, noteOn(36)}, {12200, noteOff(36)}});
    EXPECT_EQ(statusText(driver.processor), "Loop stopped");
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 5999), 0.1f * gain);
    EXPECT_EQ(out.audio.getMagnitude(0, 6000, 6000), 0.0f);
    EXPECT_EQ(playingPadOfGroup(driver.processor, blue), -1);

    // A third click starts it again; a loop of the same colour clicked meanwhile queues behind it.
    const auto again = driver.render(
        12000, 512, {{24100, noteOn(36)}, {24200, noteOff(36)}, {31000, noteOn(37)}, {31100, noteOff(37)}});
    EXPECT_FLOAT_EQ(again.audio.getSample(0, 6500), 0.1f * gain);
    EXPECT_EQ(statusText(driver.processor), "Playing: Loop B") << "B takes over at A's loop end";
}
