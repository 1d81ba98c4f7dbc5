#pragma once

#include "dsp/frame_matrix.hpp"
#include "dsp/mel.hpp"

#include <cstddef>
#include <span>

namespace ferrow::dsp
{

// Mel-frequency cepstral coefficients: the orthonormal DCT-II of each frame of the dB mel
// spectrogram (power_to_db with its 80 dB floor over the whole spectrogram), first n_mfcc
// coefficients. Coefficient k of frame x (N bands) is s_k Σ_n x[n] cos(πk(2n + 1) / 2N) with
// s_0 = √(1/N) and s_k = √(2/N) otherwise. Result: frames × n_mfcc.
FrameMatrix mfcc(std::span<const float> samples, double sample_rate, std::size_t n_mfcc = 13,
                 const MelConfig& config = {});

} // namespace ferrow::dsp
