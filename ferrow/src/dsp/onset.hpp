#pragma once

#include "dsp/frame_matrix.hpp"
#include "dsp/mel.hpp"
#include "dsp/peaks.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// Mean over bins of the positive frame-to-frame rise: value p is mean_b max(0, x[p + 1][b] − x[p][b]).
// One value per pair of consecutive frames; none with fewer than two frames.
std::vector<float> positive_flux(const FrameMatrix& frames);

// Onset strength envelope: positive_flux of the dB mel spectrogram (power_to_db, top 80 dB), one value
// per STFT frame. Value t holds the rise from frame t − s to frame t − s + 1, where
// s = n_fft / (2 × hop) (2 at the defaults): centred frames reach into the future by half a window,
// so a hit at frame t already raises frame t − s + 1 (the hit in its window's last quarter), and the
// shift puts that rise back on the hit. Placing it one frame later, on the second frame of the
// rise, read every beat a frame after its attack. The first s values are 0 (without lead-in); a
// signal with fewer than two frames gives all zeros. Every band counts in the mean, including bands
// that catch no FFT bin. The frames of a lead-in are dropped from the result, so value t always
// belongs to the frame centred on sample t × hop.
std::vector<float> onset_strength(std::span<const float> samples, double sample_rate,
                                  const MelConfig& config = {});

// The same from a power mel spectrogram already at hand (taken by value: it becomes the dB copy).
std::vector<float> onset_strength_of_mel(FrameMatrix mel_power, const StftConfig& stft);

// The same from a mel spectrogram already in dB (power_to_db applied), for callers that need those
// dB values for other features too.
std::vector<float> onset_strength_of_db_mel(const FrameMatrix& mel_db, const StftConfig& stft);

// Peak-picking rules for onsets at a given rate and hop: maxima over the last 30 ms, above the mean of
// ±100 ms by 0.07 (of the envelope scaled to 0..1), at least 30 ms apart (window lengths in frames,
// rounded down).
PeakPickConfig default_onset_picking(double sample_rate, std::size_t hop);

// Onset frames: the envelope is scaled to 0..1 (minus its minimum, over its maximum), then
// peak_pick. An all-zero or non-finite envelope has no onsets. With backtrack, each onset moves to
// the latest local minimum of the scaled envelope at or before it (frame 0 if there is none).
std::vector<std::size_t> detect_onsets(std::span<const float> envelope, const PeakPickConfig& picking,
                                       bool backtrack);

// The latest frame at or before each event where energy stops falling: energy[i] <= energy[i − 1]
// and energy[i] < energy[i + 1]; frame 0 when there is none.
std::vector<std::size_t> backtrack_to_minima(std::span<const std::size_t> events,
                                             std::span<const float> energy);

} // namespace ferrow::dsp
