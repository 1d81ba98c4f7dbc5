#include "dsp/rms_stream.hpp"

#include "dsp/rms.hpp"

#include <stdexcept>

namespace ferrow::dsp
{

FrameRmsStream::FrameRmsStream(std::size_t frame_length, std::size_t hop)
    : frame_length_(frame_length), hop_(hop)
{
    if (hop == 0 || frame_length == 0 || frame_length / 2 % hop != 0)
    {
        throw std::invalid_argument("streamed RMS needs half a frame to be a whole number of hops");
    }
}

void FrameRmsStream::push(std::span<const float> block)
{
    pending_.insert(pending_.end(), block.begin(), block.end());
    received_ += block.size();
    measure(false);
}

std::vector<float> FrameRmsStream::finish()
{
    measure(true);
    return std::move(rms_);
}

void FrameRmsStream::measure(bool at_end)
{
    const std::size_t half = frame_length_ / 2;
    // Each measurement also re-measures a few frames of context, so frames are measured a batch at
    // a time rather than after every block.
    const std::size_t batch = 32 * frame_length_;
    if (!at_end && rms_.size() * hop_ + half + batch > received_)
    {
        return;
    }
    // Frame i of `pending_` is frame first + i of the signal; those before the next one to measure
    // only serve as context, as their windows reach before pending_start_.
    const std::size_t first = pending_start_ / hop_;
    const std::vector<float> measured = frame_rms(pending_, frame_length_, hop_);
    for (std::size_t frame = rms_.size(); frame - first < measured.size(); ++frame)
    {
        if (!at_end && frame * hop_ + half > received_)
        {
            break;
        }
        rms_.push_back(measured[frame - first]);
    }
    const std::size_t next_start = rms_.size() * hop_;
    const std::size_t keep_from = next_start > half ? next_start - half : 0;
    pending_.erase(pending_.begin(),
                   pending_.begin() + static_cast<std::ptrdiff_t>(keep_from - pending_start_));
    pending_start_ = keep_from;
}

} // namespace ferrow::dsp
