#include "engine/VelocityCurve.h"

#include <cmath>

namespace VelocityCurves
{
namespace
{
constexpr VelocityCurve allCurves[] = {VelocityCurve::fixed, VelocityCurve::soft, VelocityCurve::linear,
                                       VelocityCurve::hard};
} // namespace

float gainFor(VelocityCurve curve, int midiVelocity) noexcept
{
    const auto v = static_cast<float>(juce::jlimit(1, fullVelocity, midiVelocity)) / fullVelocity;
    switch (curve)
    {
    case VelocityCurve::soft:
        return std::sqrt(v);
    case VelocityCurve::linear:
        return v;
    case VelocityCurve::hard:
        return v * v;
    case VelocityCurve::fixed:
        break;
    }
    return fixedGain;
}

juce::String name(VelocityCurve curve)
{
    switch (curve)
    {
    case VelocityCurve::soft:
        return "Soft";
    case VelocityCurve::linear:
        return "Linear";
    case VelocityCurve::hard:
        return "Hard";
    case VelocityCurve::fixed:
        break;
    }
    return "Fixed";
}

VelocityCurve fromName(const juce::String& text)
{
    for (const auto curve : allCurves)
        if (name(curve) == text)
            return curve;
    return VelocityCurve::fixed;
}

VelocityCurve next(VelocityCurve curve) noexcept
{
    const auto index = static_cast<size_t>(curve) + 1;
    return index < std::size(allCurves) ? allCurves[index] : VelocityCurve::fixed;
}
} // namespace VelocityCurves
