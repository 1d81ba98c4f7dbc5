// Any bytes as the clip audio of the fuzz package's loop pad: WAV headers that lie about their
// size, channels or format reach the loader's checks and JUCE's decoders. A clip the loader accepts
// is installed and played, and nothing it lets through may be non-finite.
#include "FuzzPackage.h"
#include "KnownJuceFaults.h"
#include "fuzz_entry.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (KnownJuceFaults::overflowsJuceChannelLayout(data, size))
        return 0;
    static SamplerEngine engine;
    static SamplerPackageLoader loader;
    static const auto manifest = FuzzPackage::manifestFile();
    static const bool prepared = (FuzzPackage::prepare(engine), loader.registerBasicFormats(), true);
    juce::ignoreUnused(prepared);

    if (!FuzzPackage::packageFolder().getChildFile("clips/loop.wav").replaceWithData(data, size))
        throw std::runtime_error("cannot write the fuzzed clip");

    SamplerPackage package;
    juce::String error;
    if (!loader.loadPackageManifest(manifest, package, error))
        return 0;
    for (const auto& clip : package.clips)
        for (int channel = 0; channel < clip.audio.getNumChannels(); ++channel)
            for (int i = 0; i < clip.audio.getNumSamples(); ++i)
                if (!std::isfinite(clip.audio.getSample(channel, i)))
                    __builtin_trap();
    engine.swapPackage(SamplerEngine::InstalledPackage(std::move(package)), {});
    FuzzPackage::playEveryPad(engine);
    return 0;
}
