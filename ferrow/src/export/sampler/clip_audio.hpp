// The audio of one clip: cut from its stem with short fades, brought down to a safe peak, and
// written as a 32-bit float WAV at the stem's rate and channel count, the same bytes on every run.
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

// The stem's frame count and rate from its header alone. Throws std::runtime_error naming the file
// when it cannot be read.
struct StemLength
{
    std::int64_t frames = 0;
    int sample_rate = 0;
};
StemLength probe_stem_length(const std::filesystem::path& path);

// The first frame of a clip starting at `start_seconds`: the nearest frame, halves to even.
std::int64_t clip_first_frame(double start_seconds, int sample_rate);

// Frames [first, last) of a clip: from round(start × rate) (clamped into the stem) up to
// round(end × rate), at least one frame and at most to the stem's end. Throws std::invalid_argument
// for a clip that starts at or after the end of the stem.
struct FrameRange
{
    std::int64_t first = 0;
    std::int64_t last = 0;
};
FrameRange clip_frames(const StemLength& stem, double start_seconds, double end_seconds);

// Every channel of those frames of a stem as 32-bit floats, read without decoding the rest.
ClipAudio read_frames(const std::filesystem::path& path, const FrameRange& range);

// Linear fades at the two ends, each at most half the clip and applied only when longer than one
// frame. Cuts that open just before an attack (one-shots, fills) fade in over 0.5 ms only, so the
// attack keeps its edge.
struct Fades
{
    double in_seconds = 0.005;
    double out_seconds = 0.005;
};
inline constexpr Fades attack_fades{0.0005, 0.005};

// The fades, then scaled to a peak of at most 0.95 (never raised).
void shape_clip(ClipAudio& clip, Fades fades = {});

// A loop wraps the way the song plays through its start: the last 10 ms of the loop are crossfaded
// (equal power) into the 10 ms of the stem just before the loop's start, so that the wrap joins the
// audio that really leads into the first sample. `lead` holds those frames (interleaved, the
// clip's channels; fewer at the stem's start, where silence stands in for the missing ones). No other
// fade, so every repeat keeps its first attack; then scaled as shape_clip. A loop shorter than twice
// the crossfade gets shape_clip's fades instead.
inline constexpr double loop_crossfade_seconds = 0.01;
void shape_loop(ClipAudio& clip, const ClipAudio& lead);

// Writes the clip, creating its folder. Throws std::runtime_error with libsndfile's message.
void write_clip(const std::filesystem::path& path, const ClipAudio& clip);

} // namespace ferrow::sampler
