#pragma once

#include "PluginProcessor.h"
#include "TestPackages.h"

namespace TestPackages
{
// The real processor, prepared and played block by block the way a host plays it.
class Driver
{
public:
    explicit Driver(double sampleRate = 48000.0, int numChannels = 2);

    void install(SamplerPackage package);
    // Renders `numSamples` in blocks of `blockSize`; `events` maps absolute samples to messages that
    // are delivered in the block containing them.
    Rendered render(int numSamples, int blockSize, const TimedEvents& events = {});
    // Renders one block with the given MIDI (positions relative to the block).
    Rendered renderBlock(int numSamples, const juce::MidiBuffer& midi = {});

    TavrinSamplerAudioProcessor processor;
    int channels;

private:
    BlockRenderer renderer();
};
} // namespace TestPackages
