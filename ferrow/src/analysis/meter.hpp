// How many beats a bar holds: 2, 3 or 4. A waltz read in bars of four can never find its beat 1,
// and a march in bars of four puts a bar line in the middle of every other bar.
#pragma once

#include "midi/midi_file.hpp"
#include "models/time_signature.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::meter
{

using models::fewest_beats_per_bar;
using models::Meter;
using models::most_beats_per_bar;

// The bar length that the accents of tracked beats repeat at. Every series holds one value per
// beat (the low-band power at the beat, how much the harmony changes there, ...); each is scaled to
// a mean of 1 and they are added. For bars of n beats the series' means over the beats p, p + n,
// ... stand out by (best − mean) / best × n / (n − 1), 0 when every position is alike and 1 when
// only one carries the accents. Three beats win when they stand out clearly more than two or
// four. Two beats win over four when, in bars of four, the position two beats after the strongest
// carries nearly as much as it while the positions between carry clearly less (a march's bars of
// oom-pah), and at least two series carry accents: kicks on 1 and 3 alone look just like that, and
// only the harmony heard with them tells a march from a backbeat. Otherwise, and with fewer than
// four bars of four, the bar has four beats.
std::size_t beats_per_bar_of_accents(std::span<const std::vector<double>> per_beat_series);

// The meter the files' first time signature names when it is 2/4, 3/4, 4/4, 6/8 or 12/8 and the
// files play at the audio's tempo within 1 %: `felt_bpm` is the tempo of the tracked beats, a
// dotted quarter in compound meters (⅔ of the files' quarter-note tempo). None otherwise (no time
// signature, 5/4, a tempo at another level).
std::optional<models::Meter> meter_of_midi(std::span<const midi::MidiFile> files, double felt_bpm);

// The meter of `beats` felt beats that are dotted quarters when `compound_beats`: 6/8 for 2, 12/8
// for 4. Three of them (9/8) is read as 3/4 at the felt beat, a bar of the right length.
models::Meter felt_meter(std::size_t beats, bool compound_beats);

} // namespace ferrow::meter
