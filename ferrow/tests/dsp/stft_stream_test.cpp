// The power spectra of a signal streamed in blocks, as the tempo analysis reads its source file,
// against the frames of the whole signal in memory.
#include "dsp/stft.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace ferrow::dsp
{
namespace
{

using Frames = std::vector<std::vector<float>>;

std::vector<float> chirp(std::size_t length)
{
    std::vector<float> samples(length);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i);
        samples[i] = static_cast<float>(0.5 * std::sin(0.0001 * t * t) + 0.01 * static_cast<double>(i % 7));
    }
    return samples;
}

Frames whole(std::span<const float> samples, const StftConfig& config)
{
    Frames frames;
    for_each_power_spectrum(samples, config,
                            [&](std::size_t index, std::span<const float> power)
                            {
                                EXPECT_EQ(index, frames.size());
                                frames.emplace_back(power.begin(), power.end());
                            });
    return frames;
}

Frames streamed(std::span<const float> samples, const StftConfig& config, std::size_t block)
{
    Frames frames;
    PowerSpectrumStream stream(config,
                               [&](std::size_t index, std::span<const float> power)
                               {
                                   EXPECT_EQ(index, frames.size()) << "frames in order";
                                   frames.emplace_back(power.begin(), power.end());
                               });
    for (std::size_t at = 0; at < samples.size(); at += block)
    {
        stream.push(samples.subspan(at, std::min(block, samples.size() - at)));
    }
    stream.finish();
    return frames;
}

TEST(PowerSpectrumStream, GivesTheFramesOfTheWholeSignalForAnyBlocks)
{
    const StftConfig configs[] = {
        {.n_fft = 2048, .hop = 512, .lead_in = 4}, // the tempo analysis
        {.n_fft = 1024, .hop = 512, .lead_in = 0}, // mirrored start, half a window per hop
        {.n_fft = 8, .hop = 3, .lead_in = 0},
        {.n_fft = 16, .hop = 16, .lead_in = 2},
    };
    for (const StftConfig& config : configs)
    {
        for (const std::size_t length : {0u, 1u, 2u, 5u, 700u, 2048u, 30001u})
        {
            const std::vector<float> samples = chirp(length);
            const Frames expected = whole(samples, config);
            EXPECT_EQ(expected.size(), stft_frame_count(length, config));
            for (const std::size_t block : {1u, 7u, 512u, 4096u, 100000u})
            {
                EXPECT_EQ(streamed(samples, config, block), expected)
                    << "n_fft " << config.n_fft << ", hop " << config.hop << ", lead-in " << config.lead_in
                    << ", " << length << " samples in blocks of " << block;
            }
        }
    }
}

} // namespace
} // namespace ferrow::dsp
