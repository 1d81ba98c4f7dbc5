// Any bytes as the state blob a host hands back. The restored state is played and saved; a fresh
// processor restores that saved state to the same settings, since a host saves what it was given
// and a project must load again.
#include "FuzzPackage.h"
#include "KnownJuceFaults.h"
#include "PluginProcessor.h"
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
bool sameSettings(const SamplerEngine& a, const SamplerEngine& b)
{
    const auto sameControl = [](const HardwareControl& x, const HardwareControl& y)
    {
        return x.id == y.id && x.value == y.value && x.assignment.kind == y.assignment.kind &&
               x.assignment.channel == y.assignment.channel && x.assignment.number == y.assignment.number;
    };
    const auto gridA = a.getLaunchQuantizationBeats(), gridB = b.getLaunchQuantizationBeats();
    const auto sameGrid = gridA == gridB || (std::isnan(gridA) && std::isnan(gridB));
    const auto &controlsA = a.getControls(), &controlsB = b.getControls();
    return a.getPackage().manifestFile == b.getPackage().manifestFile &&
           a.getCurrentBank() == b.getCurrentBank() && a.getControllerProfile() == b.getControllerProfile() &&
           sameGrid && a.isStutterMode() == b.isStutterMode() &&
           std::equal(controlsA.begin(), controlsA.end(), controlsB.begin(), controlsB.end(), sameControl);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (KnownJuceFaults::overflowsJuceNumberParsing(data, size))
        return 0;
    static const auto package = FuzzPackage::packageFolder();
    juce::ignoreUnused(package);

    TavrinSamplerAudioProcessor processor;
    processor.prepareToPlay(FuzzPackage::sampleRate, FuzzPackage::blockSize);
    processor.setStateInformation(data, static_cast<int>(size));
    processor.withEngine([](SamplerEngine& engine) { FuzzPackage::playEveryPad(engine); });
    const auto saved = savedState(processor);

    TavrinSamplerAudioProcessor restored;
    restored.setStateInformation(saved.toRawUTF8(), static_cast<int>(saved.getNumBytesAsUTF8()));
    const auto same = processor.withEngine(
        [&restored](const SamplerEngine& engine)
        {
            return restored.withEngine([&engine](const SamplerEngine& other)
                                       { return sameSettings(engine, other); });
        });
    if (!same)
        __builtin_trap();
    return 0;
}
