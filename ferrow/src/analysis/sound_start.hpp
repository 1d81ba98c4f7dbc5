// Where a file's sound starts, read from the whole signal or streamed as the file is decoded.
#pragma once

#include "dsp/rms_stream.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>

namespace ferrow::bpm_detection
{

// Time of the first RMS frame (2048 samples, hop 512, centred) reaching 1 % of the loudest frame;
// none when there are no frames or the loudest is silent. The leading silence of a tempo analysis
// is this time, or 0.0 when there is none.
std::optional<double> detect_sound_start(std::span<const float> samples, int sample_rate);

// The frames detect_sound_start measures, for a signal streamed block by block, and the sound start
// from their values.
dsp::FrameRmsStream sound_start_frames();
std::optional<double> sound_start_of_frames(std::span<const float> rms, int sample_rate);

// detect_sound_start of the file decoded at its own rate (as dsp::decode_mono), streamed so that
// the file is never held whole. Decoding errors propagate.
std::optional<double> scan_sound_start(const std::filesystem::path& path);

} // namespace ferrow::bpm_detection
