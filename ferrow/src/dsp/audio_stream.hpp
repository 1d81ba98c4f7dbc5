#pragma once

#include "dsp/audio_io.hpp"

#include <filesystem>

namespace ferrow::dsp
{

// The same samples as decode_mono_at, decoded and resampled block by block: only the result is
// held, never the whole file at its own rate, and the resampler never buffers the whole signal
// (a ten-minute 44.1 kHz file costs the result's 53 MB instead of some 300 MB). Throws
// std::runtime_error naming the file when it cannot be opened or read.
MonoAudio decode_mono_streaming(const std::filesystem::path& path, int sample_rate);

} // namespace ferrow::dsp
