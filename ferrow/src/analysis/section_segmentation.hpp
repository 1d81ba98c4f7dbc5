// Where sections start: the split of a song's bars into runs that each sound alike inside and
// differ from their neighbours, found by dynamic programming over the bars.
#pragma once

#include "analysis/bar_features.hpp"

#include <cstddef>
#include <vector>

namespace ferrow::sections
{

struct SegmentationRules
{
    std::size_t shortest_bars = 4;      // of a section inside the song
    std::size_t shortest_edge_bars = 2; // of the first and last section (a short intro or outro, when
                                        // the rest of the song holds a section of shortest_bars)
    std::size_t longest_bars = 128;     // keeps the search linear in the song's length
    double boundary_cost = 0.35;        // what a boundary must earn, in squared feature distance
    double phrase_weight = 0.8;         // what a boundary earns per unit of phrase_change at its bar
    double novelty_weight = 0.03;        // what a boundary earns per unit of timbre_novelty at its bar
};

struct SectionStart
{
    std::size_t bar = 0;     // the first bar of the section, from 0
    double confidence = 0.0; // how much better the split is with this boundary than without, 0..1
};

// The sections of a song, the first starting at bar 0: the split that minimises the spread of the
// bars around their section's mean plus `boundary_cost` per section, less what each boundary earns
// from the phrase change and the timbre novelty at its bar (section_cues.hpp). A song of fewer than
// `shortest_bars` + `shortest_edge_bars` bars is one section; a long stretch with no change is cut into as
// few sections as `longest_bars` allows. The first section's confidence is 0.5; a later one's is 1 −
// exp(−gain / boundary_cost), the gain being what merging it with the section before would cost.
std::vector<SectionStart> section_starts(const BarFeatures& features, const SegmentationRules& rules = {});

} // namespace ferrow::sections
