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
    static SamplerEngine engine;
    static SamplerPackageLoader loader;
    static const bool prepared = (FuzzPackage::prepare(engine), loader.registerBasicFormats(), true);
    juce::ignoreUnused(prepared);

    const auto manifest = FuzzPackage::manifestFile();
    if (!manifest.replaceWithData(data, size))
        throw std::runtime_error("cannot write the fuzzed manifest");

    SamplerPackage package;
    juce::String error;
    if (loader.loadPackageManifest(manifest, package, error))
    {
        engine.swapPackage(SamplerEngine::InstalledPackage(std::move(package)), {});
        FuzzPackage::playEveryPad(engine);
    }
    return 0;
}
