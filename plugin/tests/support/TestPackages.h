#pragma once

#include "BlockDriver.h"
#include "engine/SamplerEngine.h"

#include <initializer_list>

// In-memory packages, MIDI helpers and the block driver's results in the form the tests read.
namespace TestPackages
{
PadClip makeClip(std::initializer_list<float> left, double sampleRate = 48000.0);
PadClip makeClip(std::vector<std::vector<float>> channels, double sampleRate = 48000.0);
// A clip of the given length whose every sample is `value`, one channel per entry of `channelCount`.
PadClip makeConstantClip(int length, float value, int channelCount = 2, double sampleRate = 48000.0);

// A pad of bank 0 that plays clip `clipIndex`.
PadAssignment& addPad(SamplerPackage& package, int padIndex, int clipIndex, juce::Colour colour,
                      const juce::String& name = {});

SamplerPackage makePackage(double bpm = 120.0);
// A 120 BPM package whose pad 0 (note 36) plays `clip`.
SamplerPackage singlePadPackage(PadClip clip, juce::Colour colour);

struct Rendered
{
    juce::AudioBuffer<float> audio;
    std::vector<juce::MidiMessage> midiOut;
    std::vector<int> midiOutPositions;
};

using TimedEvents = std::vector<BlockDriver::TimedMessage>;
using BlockDriver::BlockRenderer;

// Renders one block with the given MIDI (positions relative to the block).
Rendered renderBlock(const BlockRenderer& renderer, int channels, int numSamples,
                     const juce::MidiBuffer& midi);
// Renders `numSamples` in blocks of `blockSize` through the block driver, starting at sample
// `firstSample` of the renderer's clock; `events` are at absolute samples of that clock.
Rendered renderBlocks(const BlockRenderer& renderer, int channels, juce::int64 firstSample, int numSamples,
                      int blockSize, const TimedEvents& events);

juce::MidiMessage noteOn(int note, int channel = 1, int velocity = 100);
juce::MidiMessage noteOff(int note, int channel = 1);
std::vector<juce::uint8> bytesOf(const juce::MidiMessage& message);
} // namespace TestPackages
