#include "ProcessorDriver.h"

namespace TestPackages
{
Driver::Driver(double sampleRate, int numChannels) : channels(numChannels)
{
    processor.prepareToPlay(sampleRate, 512);
}

void Driver::install(SamplerPackage package)
{
    processor.installPackage(std::move(package));
}

BlockRenderer Driver::renderer()
{
    return [this](juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
    { processor.processBlock(audio, midi); };
}

Rendered Driver::renderBlock(int numSamples, const juce::MidiBuffer& midi)
{
    return TestPackages::renderBlock(renderer(), channels, numSamples, midi);
}

Rendered Driver::render(int numSamples, int blockSize, const TimedEvents& events)
{
    const auto firstSample =
        processor.withEngine([](const SamplerEngine& engine) { return engine.getSampleClock(); });
    return renderBlocks(renderer(), channels, firstSample, numSamples, blockSize, events);
}
} // namespace TestPackages
