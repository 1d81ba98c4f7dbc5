#pragma once

#include "TestPackages.h"

namespace TestPackages
{
// The engine on its own, without a processor or a lock, played block by block.
class EngineDriver
{
public:
    explicit EngineDriver(double sampleRate = 48000.0, int numChannels = 2);

    // Swaps the package in; the previous one is handed back.
    SamplerEngine::InstalledPackage install(SamplerPackage package, const juce::String& loadedStatus = {});
    Rendered render(int numSamples, int blockSize, const TimedEvents& events = {});
    Rendered renderBlock(int numSamples, const juce::MidiBuffer& midi = {});

    SamplerEngine engine;
    int channels;

private:
    BlockRenderer renderer();
};
} // namespace TestPackages
