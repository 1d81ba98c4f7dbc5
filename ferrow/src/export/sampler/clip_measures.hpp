// Measures of one stretch of a mono stem: where it lies in the samples, how loud it is, how much its
// spectrum moves, how alike two fingerprints are, and its 48-point picture for a pad.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::sampler
{

// Samples [first, last) of a stem.
struct SampleRange
{
    std::size_t first = 0;
    std::size_t last = 0;

    std::size_t size() const { return last - first; }
    bool empty() const { return last <= first; }
};

// round(start × rate) to round(end × rate), halves to even, each clamped to 0..sample_count, the end
// never before the start.
SampleRange slice_range(std::size_t sample_count, int sample_rate, double start_seconds, double end_seconds);

// Root mean square in double precision; 0 for no samples.
double rms(std::span<const float> samples);

// Largest absolute sample; 0 for no samples.
double peak_level(std::span<const float> samples);

// How much the spectrum rises from frame to frame: the magnitude STFT (1024-point window, hop 256),
// positive bin-wise differences of consecutive frames averaged over bins and frame pairs, × 10,
// capped at 1. Fewer than 64 samples give 0.
double spectral_flux(std::span<const float> samples);

// Onsets per half beat, capped at 1: onsets / (2 × max(1, length_beats)).
double onset_density(std::size_t onset_count, double length_beats);

// The vector divided by its Euclidean length (unless that is at most 1e-08), as 32-bit floats.
std::vector<float> unit_vector(std::span<const double> values);

constexpr std::size_t waveform_points = 48;

// 48 peaks of the absolute samples over consecutive chunks as equal as possible (the first
// size mod 48 chunks one sample longer, empty chunks 0), divided by the largest and rounded to 3
// decimals. No samples, or a largest peak of at most 1e-08, give 48 zeros.
std::vector<double> waveform_preview(std::span<const float> samples);

} // namespace ferrow::sampler
