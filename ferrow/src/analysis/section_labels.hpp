// Names for the sections of a song, from what repeats: sections that sound alike form a group and
// share a label, so that every chorus is called "chorus".
#pragma once

#include "analysis/bar_features.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace ferrow::sections
{

// A run of bars [first_bar, end_bar).
struct BarRun
{
    std::size_t first_bar = 0;
    std::size_t end_bar = 0;
};

// Sections that sound alike, as a group number per section (0 for the first, a new number for each
// section unlike every earlier one). Two sections sound alike when their bars, compared from each
// section's first bar for the length of the shorter, lie within `threshold` (bar_distance) on average.
std::vector<std::size_t> group_sections(const BarFeatures& features, const std::vector<BarRun>& runs,
                                        double threshold = 0.3);

// A label per section:
// - "chorus": the group that repeats with the most energy (loudness, stems playing, highest
//   notes); without repeats, the most energetic group when there are several;
// - "intro" and "outro": the first and last sections when they are quieter or thinner than the chorus;
// - "verse": the first other group after the intro, and any other group that repeats;
// - "pre_chorus": another repeated group always followed by a chorus and quieter than it;
// - "bridge": a section heard once between two choruses;
// - "verse" for everything else.
std::vector<std::string> label_sections(const BarFeatures& features, const std::vector<BarRun>& runs);

} // namespace ferrow::sections
