// Where a sound really starts: the first sample of the strongest attack near a time, so that a clip
// cut there opens on the attack instead of the ring of what came before or halfway into the hit.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace ferrow::dsp
{

// The strongest attack whose rise begins within ±`reach_seconds` of `around_seconds` in `mono`: the
// place where the first difference of the signal (its high frequencies, so the cycles of a low note
// do not count) steps most from its level over the 20 ms before to its level over the 3 ms after,
// where the level after is at least −60 dBFS and twice the level before. Its start is the first sample that
// climbs 5 % of the way from the background to the attack's peak, moved 0.5 ms earlier, so a cut
// there opens at most about 1 ms before the first sound and never after it. None when nothing near
// the time rises like an attack (a held note, silence).
// `rise` is that step (RMS after minus RMS before), for telling strong attacks from faint ones.
struct Attack
{
    std::size_t start = 0;
    double rise = 0.0;
};
std::optional<Attack> attack_start(std::span<const float> mono, int sample_rate, double around_seconds,
                                   double reach_seconds);

// The samples [first, end) of a signal of `signal_length` samples that attack_start reads for the
// same time and reach; empty (first == end) when it reads none.
struct AttackWindow
{
    std::size_t first = 0;
    std::size_t end = 0;
};
AttackWindow attack_window(std::size_t signal_length, int sample_rate, double around_seconds,
                           double reach_seconds);

// attack_start from only the samples of `window` (`part`, read from the signal), so that a long
// signal need not be held to place a few attacks. None for a part of another length.
std::optional<Attack> attack_start_in(std::span<const float> part, const AttackWindow& window,
                                      int sample_rate, double around_seconds, double reach_seconds);

} // namespace ferrow::dsp
