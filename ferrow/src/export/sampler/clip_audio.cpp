#include "export/sampler/clip_audio.hpp"

#include "dsp/sound_file.hpp"
#include "files/output_folder.hpp"
#include "files/whole_file.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace ferrow::sampler
{
namespace
{

constexpr double fade_seconds = 0.005;
constexpr float peak_ceiling = 0.95f;

std::int64_t nearest_frame(double seconds, int sample_rate)
{
    return static_cast<std::int64_t>(std::nearbyint(seconds * sample_rate));
}

void apply_fades(ClipAudio& clip, Fades fades)
{
    const std::int64_t frames = clip.frames();
    const auto channels = static_cast<std::size_t>(clip.channels);
    const auto fade_length = [&](double seconds)
    { return std::min(static_cast<std::int64_t>(clip.sample_rate * seconds), frames / 2); };
    const std::int64_t fade_in = fade_length(fades.in_seconds);
    const std::int64_t fade_out = fade_length(fades.out_seconds);
    for (std::int64_t i = 0; fade_in > 1 && i < fade_in; ++i)
    {
        const auto gain = static_cast<float>(static_cast<double>(i) / static_cast<double>(fade_in - 1));
        for (std::size_t c = 0; c < channels; ++c)
            clip.samples[static_cast<std::size_t>(i) * channels + c] *= gain;
    }
    for (std::int64_t i = 0; fade_out > 1 && i < fade_out; ++i)
    {
        const auto gain = static_cast<float>(static_cast<double>(i) / static_cast<double>(fade_out - 1));
        for (std::size_t c = 0; c < channels; ++c)
            clip.samples[static_cast<std::size_t>(frames - 1 - i) * channels + c] *= gain;
    }
}

void limit_peak(ClipAudio& clip)
{
    float peak = 0.0f;
    for (const float sample : clip.samples)
        peak = std::max(peak, std::abs(sample));
    // Silence has no peak to divide by and needs no scaling.
    if (peak <= 0.0f)
        return;
    // A peak of 1.9 gives a gain of 0.5; a peak of 0.5 would give 1.9, which is held at 1.
    const float gain = std::min(1.0f, peak_ceiling / peak);
    for (float& sample : clip.samples)
        sample *= gain;
}

void write_wav(const std::filesystem::path& path, const ClipAudio& clip)
{
    SF_INFO info{};
    info.samplerate = clip.sample_rate;
    info.channels = clip.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const dsp::SoundFile file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file)
        throw std::runtime_error("Cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // libsndfile's PEAK chunk carries the time of writing, so the same clip would differ from run to run.
    sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (sf_writef_float(file.get(), clip.samples.data(), clip.frames()) != clip.frames())
        throw std::runtime_error("Cannot write " + path.string() + ": " + sf_strerror(file.get()));
}

} // namespace

StemLength probe_stem_length(const std::filesystem::path& path)
{
    SF_INFO info{};
    dsp::open_sound_file(path, info);
    return {info.frames, info.samplerate};
}

std::int64_t clip_first_frame(double start_seconds, int sample_rate)
{
    return nearest_frame(start_seconds, sample_rate);
}

FrameRange clip_frames(const StemLength& stem, double start_seconds, double end_seconds)
{
    const std::int64_t first =
        std::clamp<std::int64_t>(nearest_frame(start_seconds, stem.sample_rate), 0, stem.frames);
    // The minimum of one frame also exposes a start at the stem's end: with 1000 frames and
    // `first` clamped to 1000, `last` becomes 1001 and the check below throws.
    const std::int64_t last =
        std::max(first + 1, std::min(stem.frames, nearest_frame(end_seconds, stem.sample_rate)));
    if (last > stem.frames)
        throw std::invalid_argument("The clip starts at or after the end of its stem");
    return {first, last};
}

ClipAudio read_frames(const std::filesystem::path& path, const FrameRange& range)
{
    SF_INFO info{};
    const dsp::SoundFile file = dsp::open_sound_file(path, info);
    const sf_count_t count = range.last - range.first;
    ClipAudio clip{std::vector<float>(static_cast<std::size_t>(count * info.channels)), info.channels,
                   info.samplerate};
    // The count must match exactly, so a range reaching past the stem's end throws instead of
    // leaving zeros at the end of the buffer.
    if (sf_seek(file.get(), range.first, SEEK_SET) != range.first ||
        sf_readf_float(file.get(), clip.samples.data(), count) != count)
    {
        throw std::runtime_error("Cannot read " + path.string() + ": " + sf_strerror(file.get()));
    }
    return clip;
}

void shape_clip(ClipAudio& clip, Fades fades)
{
    apply_fades(clip, fades);
    limit_peak(clip);
}

void shape_loop(ClipAudio& clip, const ClipAudio& lead)
{
    const std::int64_t frames = clip.frames();
    const auto crossfade = static_cast<std::int64_t>(clip.sample_rate * loop_crossfade_seconds);
    if (crossfade < 2 || frames < 2 * crossfade)
    {
        shape_clip(clip);
        return;
    }
    const auto channels = static_cast<std::size_t>(clip.channels);
    const std::int64_t missing = crossfade - std::min(crossfade, lead.frames());
    for (std::int64_t i = 0; i < crossfade; ++i)
    {
        const double position = static_cast<double>(i + 1) / static_cast<double>(crossfade);
        const auto into = static_cast<float>(std::sin(position * M_PI / 2.0));
        const auto from = static_cast<float>(std::cos(position * M_PI / 2.0));
        const std::int64_t lead_frame = lead.frames() - crossfade + i;
        for (std::size_t c = 0; c < channels; ++c)
        {
            float& sample = clip.samples[static_cast<std::size_t>(frames - crossfade + i) * channels + c];
            const float before =
                i < missing ? 0.0f : lead.samples[static_cast<std::size_t>(lead_frame) * channels + c];
            sample = sample * from + before * into;
        }
    }
    limit_peak(clip);
}

void write_clip(const std::filesystem::path& path, const ClipAudio& clip)
{
    files::create_output_folder(path.parent_path());
    files::write_whole(path, [&](const std::filesystem::path& partial) { write_wav(partial, clip); });
}

} // namespace ferrow::sampler
