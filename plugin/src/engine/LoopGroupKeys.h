#pragma once

#include "package/SamplerPackage.h"

#include <map>

// The loop-group key texts of one package, made once when the package is installed. Presses, loop
// starts and loop ends on the audio thread then share these texts instead of building new ones.
class LoopGroupKeys
{
public:
    LoopGroupKeys() = default;
    // Keys for the colours of every pad of every bank.
    explicit LoopGroupKeys(const SamplerPackage& package);

    // The pad's key. It shares a text of the table; only a colour the package did not have when the
    // table was made costs a new text.
    juce::String keyFor(const PadAssignment& pad) const;

    // Every key of the table, by ARGB colour.
    const std::map<juce::uint32, juce::String>& byColour() const noexcept { return keys; }

private:
    std::map<juce::uint32, juce::String> keys;
};
