#pragma once

#include "dsp/audio_io.hpp"

#include <filesystem>
#include <functional>
#include <span>

namespace ferrow::dsp
{

// The same samples as decode_mono_at, decoded and resampled block by block: only the result is
// held, never the whole file at its own rate, and the resampler never buffers the whole signal
// (a ten-minute 44.1 kHz file costs the result's 53 MB instead of some 300 MB). Throws
// std::runtime_error naming the file when it cannot be opened or read.
MonoAudio decode_mono_streaming(const std::filesystem::path& path, int sample_rate);

// Hands the file to `consume` block by block at its own rate, as the average of its channels: the
// blocks joined are decode_mono's samples, while only one block is held at a time. Returns the
// file's sample rate. Throws std::runtime_error naming the file when it cannot be opened or read;
// exceptions from `consume` propagate.
int for_each_mono_block(const std::filesystem::path& path,
                        const std::function<void(std::span<const float>)>& consume);

} // namespace ferrow::dsp
