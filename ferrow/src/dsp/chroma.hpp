#pragma once

#include "dsp/frame_matrix.hpp"
#include "dsp/stft.hpp"

#include <optional>
#include <span>

namespace ferrow::dsp
{

// Deviation of the recording's tuning from A440, in fractions of a semitone (−0.5 .. 0.49, steps of
// 0.01). Spectral peaks between 150 and 4000 Hz that exceed a tenth of their frame's largest value
// are located by parabolic interpolation; the stronger half of them vote in a histogram of their
// distance to the nearest equal-tempered semitone. 0 without peaks. `power` is an STFT power
// spectrogram (frames × n_fft / 2 + 1).
double estimate_tuning(const FrameMatrix& power, double sample_rate);

// Chroma from the STFT power: 12 pitch classes starting at C. Every FFT bin spreads onto the pitch
// classes by a Gaussian of its distance in semitones (at least one semitone wide), each bin's
// weights normalised to unit length and then weighted by a Gaussian over octaves centred on
// octave 5 (about 880 Hz) with a width of two octaves. The tuning is estimated when not given.
// Every frame is divided by its largest value (silent frames stay zero). Result: frames × 12.
FrameMatrix chroma_stft(std::span<const float> samples, double sample_rate, const StftConfig& config = {},
                        std::optional<double> tuning = std::nullopt);

} // namespace ferrow::dsp
