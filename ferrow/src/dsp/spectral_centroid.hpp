#pragma once

#include "dsp/stft.hpp"

#include <span>
#include <vector>

namespace ferrow::dsp
{

// Spectral centroid per STFT frame in Hz: Σ f_k |X_k| / Σ |X_k| over the magnitude spectrum;
// 0 for a frame without energy.
std::vector<float> spectral_centroid(std::span<const float> samples, double sample_rate,
                                     const StftConfig& config = {});

} // namespace ferrow::dsp
