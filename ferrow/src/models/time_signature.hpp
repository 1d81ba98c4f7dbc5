// The meter of a song as its records write it: "2/4", "3/4" or "4/4", bars of that many quarter-note
// beats at the song's tempo.
#pragma once

#include <cstddef>
#include <string>

namespace ferrow::models
{

inline constexpr std::size_t fewest_beats_per_bar = 2;
inline constexpr std::size_t most_beats_per_bar = 4;

// "3/4" for 3.
std::string time_signature_text(std::size_t beats_per_bar);

// The numerator of "2/4", "3/4" or "4/4"; 4 for any other text, an empty one included, since older
// manifests and other tools say nothing or name meters the bar grid does not follow.
std::size_t beats_per_bar_of(const std::string& time_signature);

} // namespace ferrow::models
