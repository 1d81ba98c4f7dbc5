#pragma once

#include "engine/VelocityCurve.h"
#include "package/SamplerPackage.h"

#include <optional>

// A pad that is held down.
struct PressState
{
    int padIndex = -1;
    int note = -1;
    juce::int64 pressSample = 0;
    bool longPressHandled = false;
    bool stutterAtPress = false;
    float gain = VelocityCurves::fixedGain;
};

// The pads held down, by pad index. One slot per pad of a bank, so that pressing and releasing on
// the audio thread never allocates; a slot whose `padIndex` is -1 is free.
class HeldPads
{
public:
    bool empty() const noexcept { return size() == 0; }
    size_t size() const noexcept;
    void clear() noexcept;

    // Creates or overwrites the entry of `press.padIndex`; an index outside the bank is ignored.
    void hold(const PressState& press) noexcept;

    // Removes the pad's entry and hands it back; nothing when the pad is not held.
    std::optional<PressState> release(int padIndex) noexcept;

    bool isHeld(int padIndex) const noexcept;

    // The lowest held pad that was pressed with `note`, or -1.
    int padHeldWithNote(int note) const noexcept;

    // Visits the held entries in ascending pad order; the visitor may change them.
    template <typename Visitor>
    void forEachHeld(Visitor&& visit)
    {
        for (auto& press : slots)
            if (press.padIndex >= 0)
                visit(press);
    }

private:
    std::array<PressState, PadBank::numPads> slots;
};
