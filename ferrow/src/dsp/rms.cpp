/*
 * Computes the level of each frame directly from the samples, taking only the frame count from the
 * STFT so that both line up at the same hop when there is no lead-in.
 */
#include "dsp/rms.hpp"

#include "dsp/stft.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ferrow::dsp
{

std::vector<float> frame_rms(std::span<const float> samples, std::size_t frame_length, std::size_t hop)
{
    if (frame_length == 0 || hop == 0)
    {
        throw std::invalid_argument("RMS needs a frame length and hop of at least 1");
    }
    std::vector<float> rms(stft_frame_count(samples.size(), hop));
    const auto half = static_cast<std::ptrdiff_t>(frame_length / 2);
    const auto length = static_cast<std::ptrdiff_t>(samples.size());
    for (std::size_t frame = 0; frame < rms.size(); ++frame)
    {
        // Signed, because early frames start before the signal. The sum covers only the part
        // inside it but is divided by the full frame_length: with 2048, frame 0 begins at −1024
        // and sums at most samples 0 to 1023.
        const auto begin = static_cast<std::ptrdiff_t>(frame * hop) - half;
        const auto first = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(begin, 0, length));
        const auto last = static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(begin + static_cast<std::ptrdiff_t>(frame_length), 0, length));
        double sum = 0.0;
        for (std::size_t i = first; i < last; ++i)
        {
            const double sample = samples[i];
            sum += sample * sample;
        }
        rms[frame] = static_cast<float>(std::sqrt(sum / static_cast<double>(frame_length)));
    }
    return rms;
}

} // namespace ferrow::dsp
