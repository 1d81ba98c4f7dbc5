// Any bytes as the state blob a host hands back. The restored state is played and saved; a fresh
// processor restores that saved state to the same settings, since a host saves what it was given
// and a project must load again.
#include "FuzzPackage.h"
#include "KnownJuceFaults.h"
#include "fuzz_entry.h"

#include <cmath>

namespace
{
juce::String savedState(TavrinSamplerAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state.toString();
}

// What a host project restores: the package, the bank, the controller, the grid, stutter and every
// control with its MIDI assignment. Preset slots are left out: an empty slot is saved without
// controls and restored with the current ones, which changes nothing a musician can recall.
bool sameSettings(const TavrinSamplerAudioProcessor& a, const TavrinSamplerAudioProcessor& b)
{
    const auto sameControl = [](const HardwareControl& x, const HardwareControl& y)
    {
        return x.id == y.id && x.value == y.value && x.assignment.kind == y.assignment.kind &&
               x.assignment.channel == y.assignment.channel && x.assignment.number == y.assignment.number;
    };
    const auto sameGrid = a.launchQuantizationBeats == b.launchQuantizationBeats ||
                          (std::isnan(a.launchQuantizationBeats) && std::isnan(b.launchQuantizationBeats));
    return a.package.manifestFile == b.package.manifestFile && a.currentBank == b.currentBank &&
           a.controllerProfile == b.controllerProfile && sameGrid && a.stutterMode == b.stutterMode &&
           std::equal(a.hardwareControls.begin(), a.hardwareControls.end(), b.hardwareControls.begin(),
                      b.hardwareControls.end(), sameControl);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (KnownJuceFaults::overflowsJuceNumberParsing(data, size))
        return 0;
    static const auto package = FuzzPackage::packageFolder();
    juce::ignoreUnused(package);

    TavrinSamplerAudioProcessor processor;
    FuzzPackage::prepare(processor);
    processor.setStateInformation(data, static_cast<int>(size));
    FuzzPackage::playEveryPad(processor);
    const auto saved = savedState(processor);

    TavrinSamplerAudioProcessor restored;
    restored.setStateInformation(saved.toRawUTF8(), static_cast<int>(saved.getNumBytesAsUTF8()));
    const juce::ScopedLock lock(processor.processorLock);
    const juce::ScopedLock restoredLock(restored.processorLock);
    if (!sameSettings(processor, restored))
        __builtin_trap();
    return 0;
}
