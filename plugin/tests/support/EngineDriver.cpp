#include "EngineDriver.h"

namespace TestPackages
{
EngineDriver::EngineDriver(double sampleRate, int numChannels) : channels(numChannels)
{
    engine.prepare(sampleRate);
}

SamplerEngine::InstalledPackage EngineDriver::install(SamplerPackage package,
                                                      const juce::String& loadedStatus)
{
    return engine.swapPackage(SamplerEngine::InstalledPackage(std::move(package)), loadedStatus);
}

BlockRenderer EngineDriver::renderer()
{
    return [this](juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
    {
        audio.clear();
        engine.render(audio, midi);
    };
}

Rendered EngineDriver::renderBlock(int numSamples, const juce::MidiBuffer& midi)
{
    return TestPackages::renderBlock(renderer(), channels, numSamples, midi);
}

Rendered EngineDriver::render(int numSamples, int blockSize, const TimedEvents& events)
{
    return renderBlocks(renderer(), channels, engine.getSampleClock(), numSamples, blockSize, events);
}
} // namespace TestPackages
