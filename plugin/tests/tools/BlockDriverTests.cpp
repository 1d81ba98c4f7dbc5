// The one block loop every tool and test plays through: where events land, how blocks are cut and
// what comes back out.
#include "BlockDriver.h"

#include <gtest/gtest.h>

namespace
{
// Plays like a plug-in with a sample clock: writes its clock's sample number into every sample,
// sends each incoming note back out where it arrived, and remembers the block lengths it was given.
struct ClockRenderer
{
    juce::int64 clock = 0;
    std::vector<int> blockLengths;

    BlockDriver::BlockRenderer renderer()
    {
        return [this](juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
        {
            for (int i = 0; i < audio.getNumSamples(); ++i)
                for (int c = 0; c < audio.getNumChannels(); ++c)
                    audio.setSample(c, i, static_cast<float>(clock + i));
            clock += audio.getNumSamples();
            blockLengths.push_back(audio.getNumSamples());
        };
    }
};

BlockDriver::TimedMessage note(juce::int64 sample, int number)
{
    return {sample, juce::MidiMessage::noteOn(1, number, static_cast<juce::uint8>(100))};
}

// (note number, position from the first rendered sample) of what came back out.
std::vector<std::pair<int, juce::int64>> notesOut(const BlockDriver::Rendered& rendered)
{
    std::vector<std::pair<int, juce::int64>> notes;
    for (const auto& [sample, message] : rendered.midiOut)
        notes.emplace_back(message.getNoteNumber(), sample);
    return notes;
}
} // namespace

TEST(BlockDriver, EachEventArrivesInItsBlockAtItsExactSample)
{
    struct Case
    {
        const char* name;
        juce::int64 firstSample;
        int numSamples, blockSize;
        std::vector<BlockDriver::TimedMessage> events;
        std::vector<std::pair<int, juce::int64>> expected;
    };
    const std::vector<Case> cases{
        {"on both sides of a block boundary",
         0,
         1024,
         512,
         {note(511, 60), note(512, 61), note(513, 62)},
         {{60, 511}, {61, 512}, {62, 513}}},
        {"given out of order; equal samples keep their order",
         0,
         1024,
         256,
         {note(700, 60), note(10, 61), note(700, 62)},
         {{61, 10}, {60, 700}, {62, 700}}},
        {"on a clock that has run on: before the start and at the end nothing arrives",
         1000,
         600,
         128,
         {note(999, 60), note(1000, 61), note(1599, 62), note(1600, 63)},
         {{61, 0}, {62, 599}}},
        {"in the shorter last block", 0, 1000, 300, {note(950, 60), note(999, 61)}, {{60, 950}, {61, 999}}},
    };
    for (const auto& c : cases)
    {
        ClockRenderer plugin;
        plugin.clock = c.firstSample;
        // Sending back what arrived is what a MIDI-through renderer does: the driver hands the
        // renderer's MIDI buffer back as its output.
        const auto rendered =
            BlockDriver::render(plugin.renderer(), 2, c.firstSample, c.numSamples, c.blockSize, c.events);
        EXPECT_EQ(notesOut(rendered), c.expected) << c.name;
    }
}

TEST(BlockDriver, BlocksAreCutAtTheBlockSizeAndJoinedWithoutAGap)
{
    ClockRenderer plugin;
    const auto rendered = BlockDriver::render(plugin.renderer(), 2, 0, 1000, 300, {});

    EXPECT_EQ(plugin.blockLengths, (std::vector<int>{300, 300, 300, 100}));
    ASSERT_EQ(rendered.audio.getNumSamples(), 1000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(rendered.audio.getSample(c, i), static_cast<float>(i)) << "channel " << c;
}

TEST(BlockDriver, WhatTheRendererSendsReplacesWhatItWasGiven)
{
    // A renderer that swallows its input and sends one clock message at the start of each block.
    const BlockDriver::BlockRenderer clockSender = [](juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
    {
        audio.clear();
        midi.clear();
        midi.addEvent(juce::MidiMessage::midiClock(), 0);
    };
    const auto rendered = BlockDriver::render(clockSender, 1, 0, 640, 256, {note(5, 60), note(300, 61)});

    std::vector<juce::int64> clockPositions;
    for (const auto& [sample, message] : rendered.midiOut)
    {
        EXPECT_TRUE(message.isMidiClock());
        clockPositions.push_back(sample);
    }
    EXPECT_EQ(clockPositions, (std::vector<juce::int64>{0, 256, 512}));
}
