#pragma once

#include "dsp/audio_io.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// The same samples as decode_mono_at, decoded and resampled block by block: only the result is
// held, never the whole file at its own rate, and the resampler never buffers the whole signal
// (a ten-minute 44.1 kHz file costs the result's 53 MB instead of some 300 MB). Throws
// std::runtime_error naming the file when it cannot be opened or read.
MonoAudio decode_mono_streaming(const std::filesystem::path& path, int sample_rate);

// Receives resampled samples a block at a time; a block is valid only during the call.
using SampleSink = std::function<void(std::span<const float>)>;

// decode_mono_streaming's samples handed to `take` block by block as they come, so that a caller
// who only needs a running figure never holds the signal. Throws as decode_mono_streaming does.
void stream_mono(const std::filesystem::path& path, int sample_rate, const SampleSink& take);

// A file read block by block at its own rate as the average of its channels: the blocks joined are
// decode_mono's samples, while only one block is held at a time. Opening and reading throw
// std::runtime_error naming the file.
struct OpenedSound;

class MonoBlocks
{
public:
    explicit MonoBlocks(const std::filesystem::path& path);
    MonoBlocks(const MonoBlocks&) = delete;
    MonoBlocks& operator=(const MonoBlocks&) = delete;
    ~MonoBlocks();

    int sample_rate() const;
    // Frames the header announces, when it can be trusted; 0 otherwise.
    std::size_t expected_frames() const;
    // The next block, valid until the next call; empty at the end of the file.
    std::span<const float> next();

private:
    std::unique_ptr<OpenedSound> file_;
    std::vector<float> interleaved_;
    std::vector<float> mono_;
};

// A file read at the places asked for, as the average of its channels at its own rate: the same
// samples as decode_mono's there, without reading the rest. Opening and reading throw
// std::runtime_error naming the file.
class MonoFile
{
public:
    explicit MonoFile(const std::filesystem::path& path);
    MonoFile(const MonoFile&) = delete;
    MonoFile& operator=(const MonoFile&) = delete;
    ~MonoFile();

    int sample_rate() const;
    // As the header gives it.
    std::size_t frames() const;
    // Samples [first, end), clamped to the file.
    std::vector<float> read(std::size_t first, std::size_t end);
    // The same samples from `first` on into `out`, as many as fit and the file holds; gives how many.
    // Reading again and again this way allocates nothing once the first reads have sized a buffer.
    std::size_t read_into(std::size_t first, std::span<float> out);

private:
    std::unique_ptr<OpenedSound> file_;
    std::vector<float> interleaved_;
};

} // namespace ferrow::dsp
