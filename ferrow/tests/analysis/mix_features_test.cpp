// The mix's bar features worked out while it streams past must be those of the whole signal, bit
// for bit, although the streamed ones do not know where the mix ends until it has.
#include "analysis/mix_features.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace ferrow::sections
{
namespace
{

constexpr double rate = 8000.0; // the features take any rate; a low one keeps the test quick
constexpr double bar_seconds = 0.5;

// A chord that changes every 4 bars over a noise that swells and fades every 6, so that every bar
// differs from its neighbours in timbre, harmony and loudness.
std::vector<float> changing_mix(double seconds)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const auto bar = static_cast<std::size_t>(t / bar_seconds);
        const double root = 110.0 * std::pow(2.0, static_cast<double>((bar / 4) % 7) / 12.0);
        const double chord = std::sin(2.0 * std::numbers::pi * root * t) +
                             0.5 * std::sin(2.0 * std::numbers::pi * root * 1.5 * t);
        const double swell = 0.05 + 0.2 * static_cast<double>(bar % 6);
        samples[i] = static_cast<float>(0.3 * chord + swell * static_cast<double>(noise(random)));
    }
    return samples;
}

std::vector<double> steady_grid(double first, std::size_t count)
{
    std::vector<double> times;
    for (std::size_t i = 0; i < count; ++i)
    {
        times.push_back(first + bar_seconds * static_cast<double>(i));
    }
    return times;
}

struct StreamedResult
{
    std::vector<BarSpan> bars;
    BarFeatures features;
    std::size_t most_held = 0;
};

StreamedResult streamed(std::span<const float> mix, std::span<const double> grid, std::size_t block)
{
    StreamedResult result;
    StreamedMixFeatures features(grid, rate);
    for (std::size_t first = 0; first < mix.size(); first += block)
    {
        features.add(mix.subspan(first, std::min(block, mix.size() - first)));
        result.most_held = std::max(result.most_held, features.held_samples());
    }
    EXPECT_EQ(features.samples(), mix.size());
    result.bars = features.finish(result.features);
    return result;
}

void expect_same_features(const BarFeatures& streamed, const BarFeatures& whole)
{
    EXPECT_EQ(streamed.bars, whole.bars);
    ASSERT_EQ(streamed.blocks.size(), whole.blocks.size());
    for (std::size_t i = 0; i < whole.blocks.size(); ++i)
    {
        SCOPED_TRACE(std::string(whole.blocks[i].kind));
        EXPECT_EQ(streamed.blocks[i].kind, whole.blocks[i].kind);
        EXPECT_EQ(streamed.blocks[i].weight, whole.blocks[i].weight);
        EXPECT_EQ(streamed.blocks[i].rows.frames, whole.blocks[i].rows.frames);
        EXPECT_EQ(streamed.blocks[i].rows.bins, whole.blocks[i].rows.bins);
        EXPECT_EQ(streamed.blocks[i].rows.values, whole.blocks[i].rows.values);
    }
    EXPECT_EQ(streamed.loudness_db, whole.loudness_db);
    EXPECT_EQ(streamed.stems_playing, whole.stems_playing);
    EXPECT_EQ(streamed.highest_pitch, whole.highest_pitch);
}

struct GridCase
{
    std::string name;
    double seconds; // of the mix
    std::vector<double> grid;
};

std::vector<GridCase> grid_cases()
{
    std::vector<double> slowing = steady_grid(0.0, 80);
    for (std::size_t i = 0; i < 80; ++i)
    {
        slowing.push_back(slowing.back() + bar_seconds * (1.0 + 0.01 * static_cast<double>(i)));
    }
    // A short bar 64 that the mix ends with exactly: as its last bar it is the song's tail, while
    // a signal going on would keep it.
    std::vector<double> short_last = steady_grid(0.0, 64);
    short_last.push_back(short_last.back() + 0.25);
    short_last.push_back(short_last.back() + bar_seconds);
    return {
        {"ends on the line after a short chunk's last bar", 31.75, short_last},
        // 150 bars: two whole chunks of 64 bars and a last one, the last bar cut by the end.
        {"three chunks, last bar cut short", 74.8, steady_grid(0.0, 200)},
        // Bar 129 is only begun: the tail after bar 128 is no bar, so the second chunk ends the song.
        {"ends just after a chunk's last bar", 64.05, steady_grid(0.0, 200)},
        {"ends on a bar line", 40.0, steady_grid(0.0, 80)},
        // Lines before the mix starts and a first bar after some silence.
        {"grid from before the mix", 50.0, steady_grid(-1.0, 120)},
        {"first bar after silence", 45.0, steady_grid(3.25, 100)},
        {"bars that slow down", 100.0, slowing},
        {"grid ending before the mix", 60.0, steady_grid(0.0, 70)},
        {"one bar line", 5.0, {1.0}},
        {"no bar lines", 5.0, {}},
    };
}

TEST(StreamedMixFeatures, EqualTheWholeSignalsWhateverTheBlocks)
{
    for (const GridCase& c : grid_cases())
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> mix = changing_mix(c.seconds);
        const double duration = static_cast<double>(mix.size()) / rate;
        const std::vector<BarSpan> bars = bars_of(c.grid, duration);
        BarFeatures whole;
        add_mix_features(whole, mix, bars, rate);
        // The chunks' loudness is that of the bars over the whole signal.
        std::vector<double> loudness;
        for (const double rms : bar_rms(mix, bars, rate))
        {
            loudness.push_back(rms_decibels(rms));
        }
        EXPECT_EQ(whole.loudness_db, loudness);
        for (const std::size_t block : {std::size_t{1013}, std::size_t{16384}, mix.size()})
        {
            SCOPED_TRACE(testing::Message() << "blocks of " << block);
            const StreamedResult result = streamed(mix, c.grid, block);
            ASSERT_EQ(result.bars.size(), bars.size());
            for (std::size_t bar = 0; bar < bars.size(); ++bar)
            {
                EXPECT_EQ(result.bars[bar].start, bars[bar].start) << "bar " << bar;
                EXPECT_EQ(result.bars[bar].end, bars[bar].end) << "bar " << bar;
            }
            expect_same_features(result.features, whole);
        }
    }
}

TEST(StreamedMixFeatures, HoldNoMoreThanAChunkOfBarsAndABlock)
{
    // 300 bars: a song as long as five chunks is held one chunk at a time, also sample by sample.
    const std::vector<float> mix = changing_mix(150.0);
    const std::vector<double> grid = steady_grid(0.0, 300);
    const auto chunk = static_cast<std::size_t>(64 * bar_seconds * rate);
    for (const std::size_t block : {std::size_t{1}, std::size_t{4096}})
    {
        SCOPED_TRACE(testing::Message() << "blocks of " << block);
        const StreamedResult result = streamed(mix, grid, block);
        EXPECT_EQ(result.bars.size(), 300u);
        EXPECT_LE(result.most_held, chunk + block + 1);
        EXPECT_GT(result.most_held, chunk / 2);
    }
}

} // namespace
} // namespace ferrow::sections
