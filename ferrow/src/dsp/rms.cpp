#include "dsp/rms.hpp"

#include "dsp/stft.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace ferrow::dsp
{
namespace
{

// The sum of squares of every `block` samples, the last block shorter when the signal ends inside it.
std::vector<double> block_energies(std::span<const float> samples, std::size_t block)
{
    std::vector<double> energies((samples.size() + block - 1) / block, 0.0);
    for (std::size_t b = 0; b < energies.size(); ++b)
    {
        double sum = 0.0;
        for (const float sample : samples.subspan(b * block, std::min(block, samples.size() - b * block)))
        {
            sum += static_cast<double>(sample) * static_cast<double>(sample);
        }
        energies[b] = sum;
    }
    return energies;
}

} // namespace

std::vector<float> frame_rms(std::span<const float> samples, std::size_t frame_length, std::size_t hop)
{
    if (frame_length == 0 || hop == 0)
    {
        throw std::invalid_argument("RMS needs a frame length and hop of at least 1");
    }
    // Every frame starts and ends on a multiple of `block` (or at the signal's ends), so a frame's
    // energy is the sum of whole blocks: each sample is squared once, and no sum carries over from
    // frame to frame, where a running total would keep a loud passage's rounding into the silence
    // after it.
    const std::size_t half = frame_length / 2;
    const std::size_t block = std::gcd(std::gcd(frame_length, hop), half);
    const std::vector<double> energies = block_energies(samples, block);
    std::vector<float> rms(stft_frame_count(samples.size(), hop));
    const auto length = static_cast<std::ptrdiff_t>(samples.size());
    for (std::size_t frame = 0; frame < rms.size(); ++frame)
    {
        const auto begin = static_cast<std::ptrdiff_t>(frame * hop) - static_cast<std::ptrdiff_t>(half);
        const auto first = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(begin, 0, length));
        const auto last = static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(begin + static_cast<std::ptrdiff_t>(frame_length), 0, length));
        double sum = 0.0;
        for (std::size_t b = first / block; b < (last + block - 1) / block; ++b)
        {
            sum += energies[b];
        }
        rms[frame] = static_cast<float>(std::sqrt(sum / static_cast<double>(frame_length)));
    }
    return rms;
}

} // namespace ferrow::dsp
