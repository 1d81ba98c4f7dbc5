#include "analysis/sound_start.hpp"

#include "dsp/audio_stream.hpp"
#include "dsp/rms.hpp"

#include <algorithm>
#include <vector>

namespace ferrow::bpm_detection
{
namespace
{

constexpr std::size_t frame_length = 2048;
constexpr std::size_t hop = 512;

} // namespace

dsp::FrameRmsStream sound_start_frames()
{
    return dsp::FrameRmsStream(frame_length, hop);
}

std::optional<double> sound_start_of_frames(std::span<const float> rms, int sample_rate)
{
    if (rms.empty())
    {
        return std::nullopt;
    }
    const float peak = *std::max_element(rms.begin(), rms.end());
    if (peak <= 0.0f)
    {
        return std::nullopt;
    }
    const float threshold = 0.01f * peak;
    const auto first =
        std::find_if(rms.begin(), rms.end(), [threshold](float value) { return value >= threshold; });
    const auto frame = static_cast<std::size_t>(first - rms.begin());
    return static_cast<double>(frame * hop) / static_cast<double>(sample_rate);
}

std::optional<double> detect_sound_start(std::span<const float> samples, int sample_rate)
{
    return sound_start_of_frames(dsp::frame_rms(samples, frame_length, hop), sample_rate);
}

std::optional<double> scan_sound_start(const std::filesystem::path& path)
{
    dsp::MonoBlocks blocks(path);
    dsp::FrameRmsStream rms = sound_start_frames();
    for (auto block = blocks.next(); !block.empty(); block = blocks.next())
    {
        rms.push(block);
    }
    return sound_start_of_frames(rms.finish(), blocks.sample_rate());
}

} // namespace ferrow::bpm_detection
