// The song's bar lines in the processed stems' timeline, one list that the sampler export, the
// sections and the Live Set share, so that nothing cuts on a grid of its own.
#pragma once

#include "dsp/audio_stream.hpp"

#include <span>
#include <vector>

namespace ferrow::bar_grid
{

inline constexpr int default_beats_per_bar = 4;

// A bar line this close before the stems' start is the start itself: the trim may cut a few
// milliseconds into the first beat's pre-roll.
inline constexpr double start_tolerance_seconds = 0.05;

// Every bar line of a steady tempo through beat 1, in processed-stem seconds (source seconds minus
// `trim_offset`; add the trim offset back for source seconds). Bars are `beats_per_bar` beats of
// 60 / `bpm` seconds; the list runs from the first bar line at or after the stems' start (one within
// start_tolerance_seconds before it counts as 0) up to `duration` seconds, the end included. A
// pickup before beat 1 leaves a partial bar before the first line. Empty for a tempo, duration or
// beats per bar that is not positive.
std::vector<double> steady_bar_times(double bpm, double downbeat_source_seconds, double trim_offset,
                                     double duration, int beats_per_bar = default_beats_per_bar);

// The bar lines moved onto the attacks they mark: each moves to the start of the strongest attack
// in `mono` (processed-stem samples at `sample_rate`) within ±`window_seconds` (dsp::attack_start),
// at most 1 ms before the first sound of that attack and never after it. A line with no attack near
// it, or one below a quarter of the median attack of all lines (a break, silence, the song's
// ring-out), keeps its place. The order never changes: a moved line stays after the one before.
std::vector<double> snap_to_attacks(std::span<const double> bar_times, std::span<const float> mono,
                                    int sample_rate, double window_seconds = 0.03);

// The same on a processed stem's file, reading only the samples around each line.
std::vector<double> snap_to_attacks(std::span<const double> bar_times, dsp::MonoFile& file,
                                    double window_seconds = 0.03);

} // namespace ferrow::bar_grid
