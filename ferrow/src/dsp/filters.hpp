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

// The power gain |1 − coefficient × e^(−iω)|² of that filter at each of the n_fft / 2 + 1 FFT bins.
// Multiplying a frame's power spectrum by it equals filtering the signal before framing up to the
// window's change over one sample (under 0.2 % of a 2048-sample Hann window's height).
std::vector<float> pre_emphasis_gain(float coefficient, std::size_t n_fft);

// Running median over an odd `width`, the curve mirrored about its ends with the edge sample
// repeated (x[−1] = x[0], x[−2] = x[1], x[N] = x[N − 1]).
std::vector<float> median_filter(std::span<const float> x, std::size_t width);

} // namespace ferrow::dsp
