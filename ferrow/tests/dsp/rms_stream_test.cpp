// Frame RMS streamed in blocks, as the trim scan reads every file, against the whole signal.
#include "dsp/rms.hpp"
#include "dsp/rms_stream.hpp"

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

// Silence until `start`, then a tone whose level changes every few hundred samples.
std::vector<float> signal(std::size_t length, std::size_t start)
{
    std::vector<float> samples(length, 0.0f);
    for (std::size_t i = start; i < length; ++i)
    {
        const float level = 0.1f + 0.8f * static_cast<float>((i / 300) % 7) / 7.0f;
        samples[i] = level * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    }
    return samples;
}

std::vector<float> streamed(std::span<const float> samples, std::size_t block, std::size_t frame,
                            std::size_t hop)
{
    FrameRmsStream stream(frame, hop);
    for (std::size_t at = 0; at < samples.size(); at += block)
    {
        stream.push(samples.subspan(at, std::min(block, samples.size() - at)));
    }
    return stream.finish();
}

TEST(FrameRmsStream, GivesTheValuesOfTheWholeSignalForAnyBlocks)
{
    struct Case
    {
        std::string name;
        std::vector<float> samples;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one sample", {0.5f}},
        {"shorter than a frame", signal(700, 100)},
        {"sound from the first sample", signal(50000, 0)},
        {"after silence, off the hop grid", signal(90001, 33333)},
        {"a whole number of hops", signal(16384 * 3, 10)},
        {"long enough to be measured several times on the way", signal(400001, 1234)},
    };
    struct Frames
    {
        std::size_t length;
        std::size_t hop;
    };
    for (const Case& test : cases)
    {
        for (const Frames frames : {Frames{2048, 512}, Frames{1024, 256}, Frames{4096, 512}})
        {
            const std::vector<float> whole = frame_rms(test.samples, frames.length, frames.hop);
            for (const std::size_t block : {1u, 511u, 512u, 3000u, 16384u, 1000000u})
            {
                EXPECT_EQ(streamed(test.samples, block, frames.length, frames.hop), whole)
                    << test.name << ", frames of " << frames.length << " every " << frames.hop
                    << ", blocks of " << block;
            }
        }
    }
}

TEST(FrameRmsStream, RefusesFramesThatDoNotLineUpWithTheHop)
{
    EXPECT_THROW(FrameRmsStream(2048, 0), std::invalid_argument);
    EXPECT_THROW(FrameRmsStream(2048, 600), std::invalid_argument);
    EXPECT_NO_THROW(FrameRmsStream(2048, 1024));
}

} // namespace
} // namespace ferrow::dsp
