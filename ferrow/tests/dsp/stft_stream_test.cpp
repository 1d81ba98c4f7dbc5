// The power spectra of a signal streamed in blocks, as the tempo analysis reads its source file, and
// reduced to rows on several threads, as clip detection reads a stem, against the frames of the
// whole signal in memory.
#include "dsp/power_spectrum_rows.hpp"
#include "dsp/stft.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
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

// Hands the samples to the stream in blocks of `block`, then finishes it.
template <typename Stream>
void push_in_blocks(Stream& stream, std::span<const float> samples, std::size_t block)
{
    for (std::size_t at = 0; at < samples.size(); at += block)
    {
        stream.push(samples.subspan(at, std::min(block, samples.size() - at)));
    }
    stream.finish();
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
    push_in_blocks(stream, samples, block);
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

// Frames reduced to rows on several threads.
// A row that depends on the whole spectrum and its order: a weighted sum and two single bins.
constexpr std::size_t width = 3;
void reduce(std::span<const float> power, std::span<float> row)
{
    float weighted = 0.0f;
    for (std::size_t k = 0; k < power.size(); ++k)
    {
        weighted += power[k] * static_cast<float>(k % 5 + 1);
    }
    row[0] = weighted;
    row[1] = power.front();
    row[2] = power[power.size() / 3];
}

std::vector<float> whole_rows(std::span<const float> samples, const StftConfig& config)
{
    std::vector<float> rows;
    for_each_power_spectrum(samples, config,
                            [&](std::size_t, std::span<const float> power)
                            {
                                std::vector<float> row(width);
                                reduce(power, row);
                                rows.insert(rows.end(), row.begin(), row.end());
                            });
    return rows;
}

std::vector<float> in_rows(std::span<const float> samples, const StftConfig& config, std::size_t block,
                           std::size_t workers)
{
    std::vector<float> rows;
    PowerSpectrumRows stream(config, width, workers, reduce,
                             [&](std::size_t first_frame, std::span<const float> taken)
                             {
                                 EXPECT_EQ(first_frame * width, rows.size()) << "rows in frame order";
                                 rows.insert(rows.end(), taken.begin(), taken.end());
                             });
    push_in_blocks(stream, samples, block);
    return rows;
}

TEST(PowerSpectrumRows, GivesTheRowsOfTheWholeSignalForAnyBlocksAndThreads)
{
    const StftConfig configs[] = {
        {.n_fft = 2048, .hop = 512, .lead_in = 0}, // clip detection's frames
        {.n_fft = 2048, .hop = 512, .lead_in = 4},
        {.n_fft = 8, .hop = 3, .lead_in = 0},
    };
    for (const StftConfig& config : configs)
    {
        for (const std::size_t length : {0u, 1u, 5u, 2048u, 30001u, 200000u})
        {
            const std::vector<float> samples = chirp(length);
            const std::vector<float> expected = whole_rows(samples, config);
            for (const std::size_t block : {7u, 4096u, 1000000u})
            {
                for (const std::size_t workers : {1u, 3u, 8u})
                {
                    EXPECT_EQ(in_rows(samples, config, block, workers), expected)
                        << "n_fft " << config.n_fft << ", lead-in " << config.lead_in << ", " << length
                        << " samples in blocks of " << block << " on " << workers << " threads";
                }
            }
        }
    }
}

// A reduction that fails reaches the caller, and the threads still stop.
TEST(PowerSpectrumRows, PassesOnWhatAReductionThrows)
{
    const std::vector<float> samples = chirp(100000);
    for (const std::size_t workers : {1u, 4u})
    {
        PowerSpectrumRows stream(
            {}, 1, workers,
            [](std::span<const float>, std::span<float>) { throw std::runtime_error("no row"); },
            [](std::size_t, std::span<const float>) {});
        EXPECT_THROW(
            {
                stream.push(samples);
                stream.finish();
            },
            std::runtime_error)
            << workers;
    }
}

} // namespace
} // namespace ferrow::dsp
