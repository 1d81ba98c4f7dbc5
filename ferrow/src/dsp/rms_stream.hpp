// Frame RMS of a signal that arrives block by block, as a file is decoded.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// dsp::frame_rms of the signal handed over in blocks of any size: the same values, while only the
// samples of the frames still open are held. Half a frame must be a whole number of hops (so the
// frames measured on a part of the signal line up with those of the whole); throws
// std::invalid_argument otherwise.
class FrameRmsStream
{
public:
    explicit FrameRmsStream(std::size_t frame_length = 2048, std::size_t hop = 512);

    void push(std::span<const float> block);
    // Every frame's value once the whole signal is in.
    std::vector<float> finish();

private:
    // Measures the frames whose window lies within the samples received; at the end all of them.
    void measure(bool at_end);

    std::size_t frame_length_;
    std::size_t hop_;
    std::vector<float> pending_;    // from the start of the first open frame's window on
    std::size_t pending_start_ = 0; // index of pending_[0] in the signal, a multiple of the hop
    std::size_t received_ = 0;
    std::vector<float> rms_;
};

} // namespace ferrow::dsp
