#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// Which clips play time-stretched to the host tempo: the package's loops, every clip or none.
enum class StretchMode
{
    loops,
    allClips,
    off
};

namespace StretchModes
{
// "Loops", "All clips", "Off": the names the editor, the saved state and tavrin-render share.
juce::String name(StretchMode mode);
// The mode of one of those names; nothing for any other text.
std::optional<StretchMode> fromName(const juce::String& text);
// The modes in the order the editor shows them.
constexpr std::array<StretchMode, 3> all{StretchMode::loops, StretchMode::allClips, StretchMode::off};
} // namespace StretchModes
