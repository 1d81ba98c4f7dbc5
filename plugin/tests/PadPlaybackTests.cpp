#include "EngineQuestions.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

using namespace EngineQuestions;
using namespace TestPackages;

namespace
{
const juce::Colour red{0xffe53935};
const juce::Colour green{0xff43a047};
constexpr float gain = SamplerEngine::voiceGain;

// Returns -1 for silence. A clip that begins with a zero sample is found one or more samples late,
// so the tests that use this have clips with a non-zero first sample.
int firstNonZero(const juce::AudioBuffer<float>& audio, int channel = 0)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (audio.getSample(channel, i) != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST(ProcessorFrame, WithoutPackageNotesAreSilentAndEchoed)
{
    Driver driver;
    juce::MidiBuffer midi;
    midi.addEvent(noteOn(36), 10);
    midi.addEvent(noteOff(36), 20);
    const auto out = driver.renderBlock(64, midi);

    EXPECT_EQ(firstNonZero(out.audio), -1);
    ASSERT_EQ(out.midiOut.size(), 2u);
    EXPECT_EQ(out.midiOutPositions[0], 10);
    EXPECT_TRUE(out.midiOut[0].isNoteOn());
    EXPECT_EQ(driver.processor.getSongTitle(), "No Track Loaded");
    EXPECT_EQ(statusText(driver.processor), "Load a Tavrin Sampler package");
}

TEST(ProcessorFrame, BusLayouts)
{
    TavrinSamplerAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    const std::vector<std::pair<juce::AudioChannelSet, bool>> cases = {
        {juce::AudioChannelSet::mono(), true},
        {juce::AudioChannelSet::stereo(), true},
        {juce::AudioChannelSet::create5point1(), false},
        {juce::AudioChannelSet::disabled(), false},
    };
    for (const auto& [set, supported] : cases)
    {
        // The output list is replaced as a whole, so each case is judged on its own with a single
        // output bus.
        layout.outputBuses = {set};
        EXPECT_EQ(processor.isBusesLayoutSupported(layout), supported) << set.getDescription();
    }
    EXPECT_EQ(processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
}

TEST(ProcessorFrame, DefaultsOfPadsClipsAndGetters)
{
    const PadAssignment fresh;
    EXPECT_EQ(fresh.note, 36);
    EXPECT_EQ(fresh.midiChannel, 1);
    EXPECT_EQ(fresh.clipIndex, -1);
    EXPECT_EQ(fresh.colour.getARGB(), 0xff2b2f35u);
    EXPECT_TRUE(fresh.empty);
    EXPECT_EQ(fresh.playbackMode, "trigger");

    const PadBank bank;
    for (int i = 0; i < PadBank::numPads; ++i)
    {
        const auto& pad = bank.pads[static_cast<size_t>(i)];
        EXPECT_EQ(pad.padIndex, i);
        EXPECT_EQ(pad.row, i / 8);
        EXPECT_EQ(pad.column, i % 8);
    }

    Driver driver;
    // Index 0 instead of 3 is the sign of a newly made default pad rather than a stored one.
    EXPECT_EQ(driver.processor.getPad(3).padIndex, 0) << "no package gives a fresh pad";
    auto package = makePackage();
    package.clips.push_back(makeClip({0.5f}));
    addPad(package, 3, 0, red, "Kick");
    driver.install(std::move(package));

    EXPECT_EQ(driver.processor.getPad(3).name, "Kick");
    // Valid pads are 0 to 63, so 64 is the first index out of range and gives a default pad.
    EXPECT_EQ(driver.processor.getPad(64).padIndex, 0);
    EXPECT_EQ(driver.processor.getClipForPad(3).audio.getNumSamples(), 1);
    // A pad without a clip gives an empty clip with a usable tempo and rate, so callers do not
    // have to handle a missing one.
    const auto none = driver.processor.getClipForPad(4);
    EXPECT_EQ(none.audio.getNumSamples(), 0);
    EXPECT_EQ(none.bpm, 120.0);
    EXPECT_EQ(none.sampleRate, 48000.0);
    EXPECT_EQ(driver.processor.getSongTitle(), "Test Song");
}

TEST(PadPlayback, ThreeSampleClipSoundsExactlyOnceThenEnds)
{
    Driver driver;
    driver.install(singlePadPackage(makeClip({0.2f, -0.4f, 0.6f}), red));

    driver.processor.triggerPad(0);
    const auto out = driver.render(7000, 512);

    EXPECT_EQ(firstNonZero(out.audio), 6000);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 6000), 0.2f * gain);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 6001), -0.4f * gain);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 6002), 0.6f * gain);
    EXPECT_EQ(out.audio.getSample(0, 6003), 0.0f);
    EXPECT_TRUE(voices(driver.processor).empty());
    EXPECT_FALSE(isLit(driver.processor, 0));
}

TEST(PadPlayback, ResamplesWithLinearInterpolation)
{
    Driver driver;
    std::vector<float> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) * 0.01f;
    driver.install(singlePadPackage(makeClip(std::vector<std::vector<float>>{ramp}, 44100.0), red));

    driver.processor.triggerPad(0);
    const auto out = driver.render(6100, 512);

    EXPECT_DOUBLE_EQ(voices(driver.processor).front().increment, 0.91875);
    for (int k : {0, 1, 7, 50})
    {
        const auto position = k * 0.91875;
        const auto i = static_cast<int>(position);
        const auto fraction = static_cast<float>(position - i);
        const auto expected = (ramp[static_cast<size_t>(i)] +
                               fraction * (ramp[static_cast<size_t>(i + 1)] - ramp[static_cast<size_t>(i)])) *
                              gain;
        EXPECT_NEAR(out.audio.getSample(0, 6000 + k), expected, 1e-6) << k;
    }
}

TEST(PadPlayback, ChannelMappingBetweenClipAndOutput)
{
    {
        Driver stereoOut(48000.0, 2);
        auto package = makePackage();
        package.clips.push_back(makeClip({0.3f, 0.3f}));
        addPad(package, 0, 0, red);
        stereoOut.install(std::move(package));
        stereoOut.processor.triggerPad(0);
        const auto out = stereoOut.render(6002, 512);
        EXPECT_FLOAT_EQ(out.audio.getSample(0, 6000), 0.3f * gain);
        EXPECT_FLOAT_EQ(out.audio.getSample(1, 6000), 0.3f * gain) << "a mono clip feeds both channels";
    }
    {
        Driver monoOut(48000.0, 1);
        auto package = makePackage();
        package.clips.push_back(makeClip(std::vector<std::vector<float>>{{0.25f}, {0.75f}}));
        addPad(package, 0, 0, red);
        monoOut.install(std::move(package));
        monoOut.processor.triggerPad(0);
        const auto out = monoOut.render(6001, 512);
        EXPECT_FLOAT_EQ(out.audio.getSample(0, 6000), 0.25f * gain) << "only the first clip channel";
    }
}

TEST(PadPlayback, VoicesSumWithoutClipping)
{
    Driver driver;
    auto package = makePackage();
    package.clips.push_back(makeConstantClip(100, 1.0f));
    addPad(package, 0, 0, red);
    addPad(package, 1, 0, green);
    driver.install(std::move(package));

    driver.processor.triggerPad(0);
    driver.processor.triggerPad(1);
    const auto out = driver.render(6010, 512);
    // Two full-level voices at a gain of 0.85 give 1.7. The sum is above full scale and must come
    // out unlimited.
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 6005), 1.7f);
}

TEST(PadPlayback, NoteOnAnyChannelPlaysLowestMatchingPad)
{
    Driver driver;
    auto package = makePackage();
    package.clips.push_back(makeConstantClip(100, 0.5f));
    addPad(package, 2, 0, red).note = 60;
    addPad(package, 5, 0, green).note = 60;
    driver.install(std::move(package));

    driver.render(512, 512, {{100, noteOn(60, 11)}});
    ASSERT_EQ(pendingTriggers(driver.processor).size(), 1u);
    EXPECT_EQ(pendingTriggers(driver.processor).front().padIndex, 2);
    EXPECT_EQ(lastTriggeredPad(driver.processor), 2);
    EXPECT_EQ(statusText(driver.processor), "Queued: Pad 2 @ 1/16");
}

TEST(PadPlayback, NoteOffOfUnheldNoteChangesNothing)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(100, 0.5f), red));
    driver.render(512, 512, {{0, noteOn(36)}});

    const auto out = driver.render(512, 512, {{600, noteOff(50)}});
    EXPECT_EQ(heldPadCount(driver.processor), 1u);
    EXPECT_TRUE(out.midiOut.size() == 1u && out.midiOut[0].isNoteOff()) << "only the echo leaves";
}

TEST(PadPlayback, RetriggerOfOneShotCutsTheFirstVoice)
{
    Driver driver;
    auto package = makePackage();
    std::vector<float> ramp(20000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 20000.0f;
    package.clips.push_back(makeClip(std::vector<std::vector<float>>{ramp}));
    addPad(package, 0, 0, red);
    driver.install(std::move(package));

    const auto out = driver.render(13000, 512, {{0, noteOn(36)}, {10, noteOff(36)}, {6500, noteOn(36)}});
    EXPECT_NEAR(out.audio.getSample(0, 11999), ramp[5999] * gain, 1e-6);
    constexpr int fade = 96;
    for (const int k : {0, 1, fade - 1, fade})
        EXPECT_NEAR(
            out.audio.getSample(0, 12000 + k),
            (ramp[static_cast<size_t>(k)] + ramp[6000 + static_cast<size_t>(k)] * fadeShare(k, fade)) * gain,
            1e-6)
            << "the second start restarts the clip while the first fades out, " << k << " samples in";
    EXPECT_EQ(voices(driver.processor).size(), 1u);
}

TEST(PadPlayback, TriggerInThePastFiresAtBlockStart)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(100, 0.5f), red));
    driver.render(20000, 512);

    {
        const juce::ScopedLock lock(driver.processor.processorLock);
        // The requested time is long past, as the clock stands at 20000. The voice has to start
        // with the next block and not wait for the step at 24000.
        driver.processor.triggerPadLocked(0, -1, 0);
    }
    const auto out = driver.renderBlock(512);
    EXPECT_EQ(firstNonZero(out.audio), 0);
}

TEST(PadPlayback, ZeroSampleBlockFiresNothingAndDropsFeedback)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(100, 0.5f), red));
    driver.processor.triggerPad(0);

    const auto empty = driver.renderBlock(0);
    EXPECT_TRUE(empty.midiOut.empty());
    EXPECT_EQ(pendingTriggers(driver.processor).size(), 1u);
    EXPECT_EQ(sampleClock(driver.processor), 0);

    const auto next = driver.renderBlock(6001);
    EXPECT_EQ(next.midiOut.size(), 1u)
        << "the 64 LED states of the load were dropped; only the start's remains";
    EXPECT_EQ(firstNonZero(next.audio), 6000);
}

TEST(PadPlayback, FeedbackFollowsEchoedInputAtPositionZero)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(100, 0.5f), red));

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 0);
    const auto out = driver.renderBlock(256, midi);
    // One echoed controller and 64 LED messages. They share position 0, so their order in the
    // buffer is what shows that the echo goes first.
    ASSERT_EQ(out.midiOut.size(), 65u);
    EXPECT_TRUE(out.midiOut[0].isController());
    for (size_t i = 1; i < out.midiOut.size(); ++i)
    {
        EXPECT_EQ(out.midiOutPositions[i], 0);
        EXPECT_TRUE(out.midiOut[i].isNoteOn());
    }
}

TEST(PadPlayback, ReleaseResourcesEndsPlaybackButKeepsTheClock)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(100000, 0.5f), red));
    driver.render(7000, 512, {{0, noteOn(36)}});
    ASSERT_FALSE(voices(driver.processor).empty());
    ASSERT_FALSE((heldPadCount(driver.processor) == 0));

    driver.processor.releaseResources();
    EXPECT_TRUE(voices(driver.processor).empty());
    EXPECT_TRUE((heldPadCount(driver.processor) == 0));
    EXPECT_FALSE(isLit(driver.processor, 0));
    EXPECT_EQ(sampleClock(driver.processor), 7000);
}

TEST(PadPlayback, PrepareToPlayKeepsIncrementOfSoundingVoices)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(100000, 0.5f, 2, 44100.0), red));
    driver.processor.triggerPad(0);
    driver.render(6001, 512);

    driver.processor.prepareToPlay(96000.0, 256);
    EXPECT_DOUBLE_EQ(voices(driver.processor).front().increment, 0.91875);
    EXPECT_EQ(sampleRate(driver.processor), 96000.0);
}
