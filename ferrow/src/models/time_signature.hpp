// The meter of a song as its records write it: "2/4", "3/4", "4/4", or the compound "6/8" and
// "12/8", whose felt beats are dotted quarters of three eighths. Tempos and beat grids always count
// quarter notes, as MIDI files, Live and every host's transport do: a bar of 6/8 lasts three of
// them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ferrow::models
{

inline constexpr std::size_t fewest_beats_per_bar = 2;
inline constexpr std::size_t most_beats_per_bar = 4;

// A bar as a musician counts it: `beats` felt beats (2 in 6/8, 4 in 12/8), each a quarter note, or
// a dotted quarter when `compound`.
struct Meter
{
    std::size_t beats = most_beats_per_bar;
    bool compound = false;

    friend bool operator==(const Meter&, const Meter&) = default;
};

// The written signature's numerator and denominator: 6 and 8 for 6/8.
int numerator_of(const Meter& meter);
int denominator_of(const Meter& meter);

// "3/4" for 3 beats, "6/8" for 2 compound ones.
std::string time_signature_text(const Meter& meter);
std::string time_signature_text(std::size_t beats_per_bar);

// The meter of "2/4", "3/4", "4/4", "6/8" or "12/8"; 4/4 for any other text, an empty one
// included, since older manifests and other tools say nothing or name meters the bar grid does not
// follow.
Meter meter_of(const std::string& time_signature);

// The meter written numerator/denominator when it is one of those five; none otherwise.
std::optional<Meter> known_meter(int numerator, int denominator);

// How many quarter notes a bar of that meter lasts: the numerator of the simple meters, 3 for
// "6/8", 6 for "12/8", 4 for any other text.
std::size_t beats_per_bar_of(const std::string& time_signature);

// The text of meter_of: a known signature as it is, "4/4" for any other.
std::string known_time_signature(const std::string& time_signature);

} // namespace ferrow::models
