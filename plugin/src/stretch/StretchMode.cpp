#include "stretch/StretchMode.h"

namespace StretchModes
{
juce::String name(StretchMode mode)
{
    switch (mode)
    {
    case StretchMode::allClips:
        return "All clips";
    case StretchMode::off:
        return "Off";
    case StretchMode::loops:
        break;
    }
    return "Loops";
}

std::optional<StretchMode> fromName(const juce::String& text)
{
    for (const auto mode : all)
        if (name(mode) == text)
            return mode;
    return std::nullopt;
}
} // namespace StretchModes
