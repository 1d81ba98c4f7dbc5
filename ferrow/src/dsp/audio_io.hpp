#pragma once

#include <filesystem>
#include <span>
#include <vector>

namespace ferrow::dsp
{

struct MonoAudio
{
    std::vector<float> samples;
    int sample_rate = 0;
};

// Decodes any file libsndfile reads to one channel at the file's own rate: channels are averaged;
// integer formats are scaled to −1..1, float formats keep their values. Non-finite samples
// (NaN, ±infinity in damaged float files) become 0 so that one bad sample cannot poison a whole
// analysis. Throws std::runtime_error naming the file when it cannot be opened or read.
MonoAudio decode_mono(const std::filesystem::path& path);

// Band-limited resampling with libsoxr (high quality). The result has ceil(N × to / from) samples.
std::vector<float> resample(std::span<const float> samples, double from_rate, double to_rate);

// The channel average of each interleaved frame into `mono` (one value per frame); a non-finite
// average becomes 0, as in decode_mono.
void average_channels(std::span<const float> interleaved, std::size_t channels, std::span<float> mono);

// decode_mono, then resample to `sample_rate` (channels are averaged before resampling).
MonoAudio decode_mono_at(const std::filesystem::path& path, int sample_rate);

} // namespace ferrow::dsp
