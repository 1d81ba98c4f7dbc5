#pragma once

#include <juce_core/juce_core.h>

// How hard a press sounds. Fixed plays every press at one level, as pads without velocity do; the
// curves follow the press's MIDI velocity, Soft lifting gentle presses and Hard keeping them down.
enum class VelocityCurve
{
    fixed,
    soft,
    linear,
    hard
};

namespace VelocityCurves
{
// The gain of every press under the fixed curve.
constexpr float fixedGain = 0.85f;
// Mouse presses and presses from the editor carry no velocity; they count as a full press.
constexpr int fullVelocity = 127;

// The voice gain for a MIDI velocity (1 to 127, clamped): up to 1 at full velocity.
float gainFor(VelocityCurve curve, int midiVelocity) noexcept;

// "Fixed", "Soft", "Linear", "Hard".
juce::String name(VelocityCurve curve);
// The curve of that name; Fixed for anything else, so an unknown saved value plays as before.
VelocityCurve fromName(const juce::String& text);
// The curve after this one, wrapping from Hard to Fixed.
VelocityCurve next(VelocityCurve curve) noexcept;
} // namespace VelocityCurves
