#pragma once

#include "dsp/frame_matrix.hpp"
#include "dsp/stft.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// Slaney's mel scale: linear below 1000 Hz (200/3 Hz per mel, so 1000 Hz is mel 15), logarithmic
// above it (27 mels per factor 6.4).
double hz_to_mel(double hz);
double mel_to_hz(double mel);

// One triangular band: weights for FFT bins first_bin, first_bin + 1, ... A band narrower than the
// FFT bin spacing catches no bin and has no weights; it still counts as a band.
struct MelBand
{
    std::size_t first_bin = 0;
    std::vector<float> weights;
};

struct MelConfig
{
    std::size_t n_mels = 128;
    double fmin = 0.0;
    std::optional<double> fmax; // Nyquist when absent
    StftConfig stft;
};

// n_mels triangles whose corners are n_mels + 2 points spaced evenly on the mel scale from fmin to
// fmax; each is scaled by 2 / (upper corner − lower corner) so that its area in Hz is 1.
std::vector<MelBand> mel_filter_bank(double sample_rate, const MelConfig& config);

// Power mel spectrogram: frames × n_mels, each band the weighted sum of the STFT power |X|².
FrameMatrix mel_spectrogram(std::span<const float> samples, double sample_rate, const MelConfig& config);

// One frame of it: out[b] = Σ weights × power over band b's bins (out has one value per band).
void apply_filter_bank(std::span<const MelBand> bands, std::span<const float> power, std::span<float> out);

// In place: power → 10 log10(max(power, 1e-10)) dB relative to 1.0, then raised to at least
// (largest value − top_db) so that near-silence cannot dominate differences. Non-finite powers
// are read as the largest float (infinity) or the floor (NaN). Long spans convert on up to
// `workers` threads, with the same values.
inline constexpr float default_top_db = 80.0f;
void power_to_db(std::span<float> values, float top_db = default_top_db, std::size_t workers = 1);

} // namespace ferrow::dsp
