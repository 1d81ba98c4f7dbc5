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
    // Running sums of squares in double keep every frame O(1) without drifting over long files.
    std::vector<double> energy(samples.size() + 1, 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double sample = samples[i];
        energy[i + 1] = energy[i] + sample * sample;
    }
    std::vector<float> rms(stft_frame_count(samples.size(), hop));
    const auto half = static_cast<std::ptrdiff_t>(frame_length / 2);
    const auto length = static_cast<std::ptrdiff_t>(samples.size());
    for (std::size_t frame = 0; frame < rms.size(); ++frame)
    {
        const auto centre = static_cast<std::ptrdiff_t>(frame * hop);
        const auto begin = std::clamp<std::ptrdiff_t>(centre - half, 0, length);
        const auto end =
            std::clamp<std::ptrdiff_t>(centre - half + static_cast<std::ptrdiff_t>(frame_length), 0, length);
        const double sum = energy[static_cast<std::size_t>(end)] - energy[static_cast<std::size_t>(begin)];
        rms[frame] = static_cast<float>(std::sqrt(std::max(0.0, sum) / static_cast<double>(frame_length)));
    }
    return rms;
}

} // namespace ferrow::dsp
