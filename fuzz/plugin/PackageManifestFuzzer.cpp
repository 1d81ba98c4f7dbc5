// Any bytes as a package manifest, with two real clips beside it. A package the loader accepts is
// installed and played, so that the values it lets through (notes, channels, tempo, colours,
// playback modes) reach the engine.
#include "FuzzPackage.h"
#include "KnownJuceFaults.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (KnownJuceFaults::overflowsJuceNumberParsing(data, size))
        return 0;
    static TavrinSamplerAudioProcessor processor;
    static const bool prepared = (FuzzPackage::prepare(processor), true);
    juce::ignoreUnused(prepared);

    const auto manifest = FuzzPackage::manifestFile();
    if (!manifest.replaceWithData(data, size))
        throw std::runtime_error("cannot write the fuzzed manifest");

    SamplerPackage package;
    juce::String error;
    if (processor.packageLoader.loadPackageManifest(manifest, package, error))
    {
        processor.installPackage(std::move(package));
        FuzzPackage::playEveryPad(processor);
    }
    return 0;
}
