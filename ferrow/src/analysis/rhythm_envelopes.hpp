// What the tempo analysis reads from its source signal: the sound start and the onset envelopes,
// from samples in memory or from a file streamed block by block (the same values either way).
#pragma once

#include "analysis/downbeat_harmony.hpp"
#include "dsp/stft.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::bpm_detection
{

// A file starts after silence, but centred frames with mirrored edges hear its first sound before
// it starts, so a hit at 0 s would raise no onset and the first beat of a song that starts at once
// would be lost. The analysis frames therefore see silence before the file, over a lead-in of one
// FFT window.
inline constexpr dsp::StftConfig analysis_frames{.n_fft = 2048, .hop = 512, .lead_in = 4};

// One value per analysis frame: the onset envelope of the full spectrum (128 mel bands), and where
// the kick drum hits: the onset envelope and the summed power of 32 mel bands below 200 Hz after
// the filter out[n] = in[n] + 0.97 in[n − 1], which favours low frequencies.
struct Envelopes
{
    std::vector<float> onsets;
    std::vector<float> kicks;
    std::vector<float> kick_energy;
};

struct SourceSignal
{
    int sample_rate = 0;
    std::optional<double> sound_start; // as detect_sound_start
    Envelopes envelopes;
    std::optional<downbeat::PitchSignal> pitch; // when asked for: the source is the full mix
};

SourceSignal read_source_signal(std::span<const float> samples, int sample_rate);

// read_source_signal of the file decoded at its own rate (as dsp::decode_mono), in one streamed
// pass that never holds the file whole, with its pitch signal too when `with_pitch`. Decoding
// errors propagate.
SourceSignal stream_source_signal(const std::filesystem::path& path, bool with_pitch = false);

} // namespace ferrow::bpm_detection
