// The audio of one clip: cut from its stem with short fades, brought down to a safe peak, and
// written as a 32-bit float WAV at the stem's rate and channel count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ferrow::sampler
{

struct ClipAudio
{
    std::vector<float> samples; // interleaved
    int channels = 0;
    int sample_rate = 0;

    std::int64_t frames() const
    {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
};

// Every channel of a stem as 32-bit floats. Throws std::runtime_error naming the file when it
// cannot be read.
ClipAudio read_stem(const std::filesystem::path& path);

// The stem's frame count and rate from its header alone.
struct StemLength
{
    std::int64_t frames = 0;
    int sample_rate = 0;
};
StemLength probe_stem_length(const std::filesystem::path& path);

// The first frame of a clip starting at `start_seconds`: the nearest frame, halves to even.
std::int64_t clip_first_frame(double start_seconds, int sample_rate);

// Frames from round(start × rate) (clamped into the stem) up to round(end × rate) (at least one, at
// most the stem's end); 5 ms linear fades at both ends when the clip has more than 2 fade frames;
// then scaled to a peak of at most 0.95 (never raised).
ClipAudio cut_clip(const ClipAudio& stem, double start_seconds, double end_seconds);

// Writes the clip, creating its folder. Throws std::runtime_error with libsndfile's message.
void write_clip(const std::filesystem::path& path, const ClipAudio& clip);

} // namespace ferrow::sampler
