#pragma once

#include "PluginProcessor.h"

#include <initializer_list>

// In-memory packages and a block-by-block driver for the real processor.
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

class Driver
{
public:
    explicit Driver(double sampleRate = 48000.0, int numChannels = 2);

    void install(SamplerPackage package);
    // Renders `numSamples` in blocks of `blockSize`; `events` maps absolute samples to messages that
    // are delivered in the block containing them.
    Rendered render(int numSamples, int blockSize,
                    const std::vector<std::pair<juce::int64, juce::MidiMessage>>& events = {});
    // Renders one block with the given MIDI (positions relative to the block).
    Rendered renderBlock(int numSamples, const juce::MidiBuffer& midi = {});

    TavrinSamplerAudioProcessor processor;
    int channels;
};

juce::MidiMessage noteOn(int note, int channel = 1, int velocity = 100);
juce::MidiMessage noteOff(int note, int channel = 1);
std::vector<juce::uint8> bytesOf(const juce::MidiMessage& message);
} // namespace TestPackages
