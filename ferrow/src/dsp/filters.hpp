#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// First-order pre-emphasis: out[n] = in[n] − coefficient × in[n − 1]. The sample before the first
// counts as equal to the first, as if the signal had been steady before it started, so a DC offset
// does not turn into a click. A negative coefficient favours low frequencies instead of high ones.
// Filters in place: the analysed signals are long, and a copy would double their memory.
void pre_emphasis(std::span<float> samples, float coefficient);

// Running median over an odd `width`, the curve mirrored about its ends with the edge sample
// repeated (x[−1] = x[0], x[−2] = x[1], x[N] = x[N − 1]).
std::vector<float> median_filter(std::span<const float> x, std::size_t width);

} // namespace ferrow::dsp
