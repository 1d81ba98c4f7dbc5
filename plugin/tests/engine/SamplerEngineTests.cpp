// The engine on its own, as the plug-in, tools and tests drive it: no processor, no lock, no GUI.
#include "EngineDriver.h"
#include "engine/ControllerFeedback.h"

#include <gtest/gtest.h>

using namespace TestPackages;

namespace
{
const juce::Colour blue(0xff3366ffu);
constexpr float gain = SamplerEngine::voiceGain;

int firstNonZero(const juce::AudioBuffer<float>& audio)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (audio.getSample(0, i) != 0.0f)
            return i;
    return -1;
}

SamplerPackage twoLoopPackage()
{
    auto package = makePackage();
    for (const auto value : {0.1f, 0.2f})
    {
        package.clips.push_back(makeConstantClip(1000, value));
        package.clips.back().isLoop = true;
    }
    addPad(package, 0, 0, blue, "Loop A");
    addPad(package, 1, 1, blue, "Loop B");
    return package;
}
} // namespace

TEST(SamplerEngine, APressStartsOnTheNextGridPointAndLightsThePad)
{
    // 120 BPM at 48 kHz: the 1/16 grid is 6000 samples; a press at 100 starts at 6000.
    EngineDriver driver;
    driver.install(singlePadPackage(makeConstantClip(3000, 0.5f), blue));
    driver.engine.setLaunchQuantization(0.25);
    const auto out = driver.render(12000, 512, {{100, noteOn(36)}});

    EXPECT_EQ(firstNonZero(out.audio), 6000);
    EXPECT_FLOAT_EQ(out.audio.getSample(1, 8999), 0.5f * gain);
    EXPECT_EQ(out.audio.getSample(0, 9000), 0.0f) << "a one-shot ends with its clip";

    const auto* pad = driver.engine.getPad(0);
    ASSERT_NE(pad, nullptr);
    const auto lit = ControllerFeedback::makePadStateMessage(ControllerProfile::generic8x8, *pad, true);
    const auto dark = ControllerFeedback::makePadStateMessage(ControllerProfile::generic8x8, *pad, false);
    std::vector<std::vector<juce::uint8>> sent;
    std::vector<int> at;
    for (size_t i = 0; i < out.midiOut.size(); ++i)
        if (out.midiOut[i].isNoteOn() || out.midiOut[i].isNoteOff())
        {
            sent.push_back(bytesOf(out.midiOut[i]));
            at.push_back(out.midiOutPositions[i]);
        }
    // The bank's LED states on install, then the pad lit in the block of its start and dark in the
    // block of its end, each at the start of that block.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], bytesOf(lit));
    EXPECT_EQ(at[at.size() - 2], 6000 / 512 * 512);
    EXPECT_EQ(sent.back(), bytesOf(dark));
    EXPECT_EQ(at.back(), 9000 / 512 * 512);
    EXPECT_FALSE(driver.engine.isPadLit(0));
    EXPECT_EQ(driver.engine.getSampleClock(), 12000);
}

TEST(SamplerEngine, RenderAddsToTheBufferItIsGiven)
{
    EngineDriver driver;
    driver.install(singlePadPackage(makeConstantClip(4000, 0.5f), blue));
    driver.engine.pressPad(0, -1, 0);
    driver.render(6000, 512); // the start waits for the first grid point at 6000

    juce::AudioBuffer<float> audio(2, 256);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(audio.getWritePointer(c), 0.25f, 256);
    juce::MidiBuffer midi;
    driver.engine.render(audio, midi);
    EXPECT_FLOAT_EQ(audio.getSample(0, 0), 0.25f + 0.5f * gain);
    EXPECT_FLOAT_EQ(audio.getSample(1, 255), 0.25f + 0.5f * gain);
}

TEST(SamplerEngine, SwappingAPackageHandsBackTheOldOneAndResetsPlayback)
{
    EngineDriver driver;
    auto first = singlePadPackage(makeConstantClip(48000, 0.5f), blue);
    first.songTitle = "First";
    driver.install(std::move(first), "Analysis package loaded");
    driver.render(7000, 512, {{0, noteOn(36)}});
    ASSERT_EQ(driver.engine.getVoices().size(), 1u);

    auto second = singlePadPackage(makeConstantClip(100, 0.1f), blue);
    second.songTitle = "Second";
    const auto old = driver.install(std::move(second));
    EXPECT_EQ(old.package.songTitle, "First");
    EXPECT_EQ(old.package.clips.front().audio.getNumSamples(), 48000)
        << "the old audio is the caller's to free";
    EXPECT_EQ(driver.engine.getPackage().songTitle, "Second");
    EXPECT_TRUE(driver.engine.getVoices().empty());
    EXPECT_TRUE(driver.engine.getPendingTriggers().empty());
    EXPECT_EQ(driver.engine.getStatus().text(), "Playing: Pad 0") << "an empty status keeps the text";
    EXPECT_EQ(driver.engine.getPendingFeedback().getNumEvents(), PadBank::numPads) << "bank 0 is shown again";
}

TEST(SamplerEngine, AQueuedLoopTakesOverAtThePlayingLoopsEnd)
{
    // A long press (two beats: 48000 samples) arms loop A at the next grid point after it, 54000.
    EngineDriver driver;
    driver.install(twoLoopPackage());
    driver.render(55100, 512, {{0, noteOn(36)}, {50000, noteOff(36)}});
    ASSERT_EQ(driver.engine.getLoopGroups().at(blue.toString()).activePad, 0);

    driver.render(100, 100, {{55110, noteOn(37)}, {55120, noteOff(37)}});
    EXPECT_EQ(driver.engine.getQueuedPads(), std::bitset<PadBank::numPads>().set(1)) << "pad 1 alone waits";
    EXPECT_EQ(driver.engine.getStatus().text(), "Queued loop: Loop B");

    const auto out = driver.render(1000, 64); // loop A's pass ends at 55000 + 1000
    const auto handOver = 56000 - 55200;
    EXPECT_FLOAT_EQ(out.audio.getSample(0, handOver - 1), 0.1f * gain);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, handOver), 0.2f * gain);
    EXPECT_TRUE(driver.engine.getQueuedPads().none());
    EXPECT_EQ(driver.engine.getLoopGroups().at(blue.toString()).activePad, 1);
    EXPECT_EQ(driver.engine.getStatus().text(), "Playing: Loop B");
}

TEST(SamplerEngine, MidiReachesLearnControlsAndPadsInThatOrder)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        bool learning;
        int pendingStarts;
        float knob1;
    };
    const std::vector<Case> cases = {
        {"a pad note schedules its pad", noteOn(36), false, 1, 0.5f},
        {"the knob's CC moves it", juce::MidiMessage::controllerEvent(1, 20, 127), false, 0, 1.0f},
        {"learn takes the CC first", juce::MidiMessage::controllerEvent(2, 74, 127), true, 0, 0.5f},
        {"a pad note still plays while learning", noteOn(36), true, 1, 0.5f},
    };
    for (const auto& c : cases)
    {
        EngineDriver driver;
        driver.install(singlePadPackage(makeConstantClip(100, 0.5f), blue));
        if (c.learning)
        {
            driver.engine.setMidiLearn(true);
            driver.engine.touchHardwareControl("knob1");
        }
        driver.render(64, 64, {{10, c.message}});
        EXPECT_EQ(static_cast<int>(driver.engine.getPendingTriggers().size()), c.pendingStarts) << c.what;
        EXPECT_FLOAT_EQ(driver.engine.getControlValue("knob1"), c.knob1) << c.what;
    }
}
