#include "analysis/sound_start.hpp"

#include "dsp/audio_stream.hpp"
#include "dsp/rms.hpp"

#include <algorithm>

namespace ferrow::bpm_detection
{
namespace
{

static_assert(sound_start_frame / 2 % sound_start_hop == 0,
              "frames measured on a part of the signal must line up with the frames of the whole");

std::optional<double> sound_start_of_rms(std::span<const float> rms, int sample_rate)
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
    return static_cast<double>(frame * sound_start_hop) / static_cast<double>(sample_rate);
}

} // namespace

std::optional<double> detect_sound_start(std::span<const float> samples, int sample_rate)
{
    return sound_start_of_rms(dsp::frame_rms(samples, sound_start_frame, sound_start_hop), sample_rate);
}

void SoundStartScan::push(std::span<const float> block)
{
    pending_.insert(pending_.end(), block.begin(), block.end());
    received_ += block.size();
    measure(false);
}

std::optional<double> SoundStartScan::finish(int sample_rate)
{
    measure(true);
    return sound_start_of_rms(rms_, sample_rate);
}

void SoundStartScan::measure(bool at_end)
{
    constexpr std::size_t half = sound_start_frame / 2;
    // Frame i of `pending_` is frame first + i of the signal; the frames before the next one to
    // measure only serve as context (their windows reach before pending_start_).
    const std::size_t first = pending_start_ / sound_start_hop;
    const std::vector<float> measured = dsp::frame_rms(pending_, sound_start_frame, sound_start_hop);
    for (std::size_t frame = rms_.size(); frame - first < measured.size(); ++frame)
    {
        if (!at_end && frame * sound_start_hop + half > received_)
        {
            break;
        }
        rms_.push_back(measured[frame - first]);
    }
    const std::size_t next_start = rms_.size() * sound_start_hop;
    const std::size_t keep_from = next_start > half ? next_start - half : 0;
    pending_.erase(pending_.begin(),
                   pending_.begin() + static_cast<std::ptrdiff_t>(keep_from - pending_start_));
    pending_start_ = keep_from;
}

std::optional<double> scan_sound_start(const std::filesystem::path& path)
{
    dsp::MonoBlocks blocks(path);
    SoundStartScan scan;
    for (auto block = blocks.next(); !block.empty(); block = blocks.next())
    {
        scan.push(block);
    }
    return scan.finish(blocks.sample_rate());
}

} // namespace ferrow::bpm_detection
