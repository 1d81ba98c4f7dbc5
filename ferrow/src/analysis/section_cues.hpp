// Evidence for a section boundary at each bar line, beside how alike the bars inside a section
// sound: music repeats its phrases, so a bar where the coming bars stop repeating the ones a phrase
// earlier is where something new begins.
#pragma once

#include "analysis/bar_features.hpp"

#include <vector>

namespace ferrow::sections
{

// Per bar b (from 0), the change of phrase: how much the four bars from b differ from the bars 4
// and 8 bars earlier (the smaller of the two mean bar_distances; 0 where neither lag fits inside
// the song), counted only by how far it rises above the change at both neighbouring bars. Inside a
// section whose chords cycle every 1, 2, 4 or 8 bars the change is near 0; it rises over the bars
// before a new section and falls after, so only the first bar of the new section keeps a value.
std::vector<double> phrase_change(const BarFeatures& features);

// The checkerboard novelty (dsp::checkerboard_novelty) of the bars' timbre (the mix's MFCC means)
// with a kernel of 4 bars, on the affinities of bars near each other (exp(−distance / their median
// distance)), divided by its largest value; 0 everywhere for fewer than 9 bars.
std::vector<double> timbre_novelty(const BarFeatures& features);

} // namespace ferrow::sections
