#include "engine/HeldPads.h"

size_t HeldPads::size() const noexcept
{
    return static_cast<size_t>(std::count_if(slots.begin(), slots.end(),
                                             [](const PressState& press) { return press.padIndex >= 0; }));
}

void HeldPads::clear() noexcept
{
    slots.fill({});
}

void HeldPads::hold(const PressState& press) noexcept
{
    if (press.padIndex >= 0 && press.padIndex < PadBank::numPads)
        slots[static_cast<size_t>(press.padIndex)] = press;
}

std::optional<PressState> HeldPads::release(int padIndex) noexcept
{
    if (padIndex < 0 || padIndex >= PadBank::numPads || slots[static_cast<size_t>(padIndex)].padIndex < 0)
        return std::nullopt;
    auto& slot = slots[static_cast<size_t>(padIndex)];
    const auto released = slot;
    slot = {};
    return released;
}

bool HeldPads::isHeld(int padIndex) const noexcept
{
    return padIndex >= 0 && padIndex < PadBank::numPads && slots[static_cast<size_t>(padIndex)].padIndex >= 0;
}

int HeldPads::padHeldWithNote(int note) const noexcept
{
    for (const auto& press : slots)
        if (press.padIndex >= 0 && press.note == note)
            return press.padIndex;
    return -1;
}
