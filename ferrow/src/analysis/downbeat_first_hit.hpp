// The first strong hit after the leading silence: songs start on beat 1, or reach it with the first
// kick after a pickup or an intro of hats and fills, which rarely carry a full kick.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace ferrow::downbeat
{

// The first beat whose hit (any per-beat strength, such as the low-band power at the beat) reaches
// half of the strength that one beat in twenty reaches or exceeds (the 95th percentile): a groove
// with one kick a bar has three weaker beats for each kick, and an intro without kicks has more.
// None without beats or when every beat is silent.
std::optional<std::size_t> first_strong_beat(std::span<const double> strength);

} // namespace ferrow::downbeat
