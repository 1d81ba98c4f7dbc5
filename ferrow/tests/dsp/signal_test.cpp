#include "dsp/filters.hpp"
#include "dsp/rms.hpp"
#include "dsp/similarity.hpp"
#include "dsp/stft.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ferrow::dsp
{
namespace
{
TEST(FrameRms, CentredFramesCountPaddingAsSilence)
{
    // With frames of 2048 and a hop of 512 there are 1 + 4 frames. Frame 2 is centred on sample
    // 1024 and covers exactly the signal; frames 0 and 4 are half padding, so their mean square is
    // 0.5.
    const std::vector<float> ones(2048, 1.0f);
    const auto rms = frame_rms(ones);
    ASSERT_EQ(rms.size(), 5u);
    EXPECT_FLOAT_EQ(rms[0], std::sqrt(0.5f)); // half the first frame lies before the signal
    EXPECT_FLOAT_EQ(rms[2], 1.0f);
    EXPECT_FLOAT_EQ(rms[4], std::sqrt(0.5f));
    EXPECT_TRUE(frame_rms({}).empty());
    // The frames are [0, 2], [2, 2] and [2, 0].
    EXPECT_EQ(frame_rms(std::vector<float>{2.0f, 2.0f}, 2, 1),
              (std::vector<float>{std::sqrt(2.0f), 2.0f, std::sqrt(2.0f)}));
}

// The definition itself: every frame's squares summed afresh.
std::vector<double> resummed_rms(std::span<const float> samples, std::size_t frame_length, std::size_t hop)
{
    std::vector<double> rms;
    for (std::size_t centre = 0; !samples.empty() && centre <= samples.size(); centre += hop)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < frame_length; ++i)
        {
            const auto at =
                static_cast<std::ptrdiff_t>(centre + i) - static_cast<std::ptrdiff_t>(frame_length / 2);
            if (at >= 0 && at < static_cast<std::ptrdiff_t>(samples.size()))
            {
                const double sample = samples[static_cast<std::size_t>(at)];
                sum += sample * sample;
            }
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(frame_length)));
    }
    return rms;
}

// Loud noise, then the same noise 120 dB down, then digital silence: each third of `length`.
std::vector<float> loud_quiet_silent(std::size_t length)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> samples(length, 0.0f);
    for (std::size_t i = 0; i < 2 * length / 3; ++i)
        samples[i] = noise(random) * (i < length / 3 ? 1.0f : 1e-6f);
    return samples;
}

TEST(FrameRms, EveryFrameAsIfSummedAfreshWhateverTheFrameHopAndLength)
{
    struct Case
    {
        std::size_t frame_length, hop, length;
    };
    const Case cases[] = {
        {2048, 512, 30000}, // the analyses' frames
        {2048, 512, 2049},  {2048, 512, 100}, {2048, 300, 9000}, {1000, 512, 7777},
        {7, 3, 50},         {1, 1, 10},       {4, 8, 33},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> samples = loud_quiet_silent(c.length);
        const std::vector<float> rms = frame_rms(samples, c.frame_length, c.hop);
        const std::vector<double> expected = resummed_rms(samples, c.frame_length, c.hop);
        ASSERT_EQ(rms.size(), expected.size()) << c.frame_length << "/" << c.hop << "/" << c.length;
        for (std::size_t frame = 0; frame < rms.size(); ++frame)
        {
            // A quiet frame after a loud one is as exact as any: nothing of the loud one remains in
            // its sum, and a frame of digital silence is exactly 0.
            EXPECT_NEAR(rms[frame], expected[frame], 1e-6 * expected[frame])
                << "frame " << frame << " of " << c.frame_length << "/" << c.hop << "/" << c.length;
        }
    }
}

TEST(PreEmphasis, DifferenceWithSteadyStart)
{
    std::vector<float> x{1.0f, 2.0f, 0.0f};
    pre_emphasis(x, 0.5f);
    // Each sample loses 0.5 times its original predecessor, and the first uses itself: 1 - 0.5, 2
    // - 0.5, 0 - 1. The filter works in place, so reading an already filtered predecessor would
    // give 1.75 for the second.
    EXPECT_EQ(x, (std::vector<float>{0.5f, 1.5f, -1.0f}));
    std::vector<float> y{1.0f, 2.0f, 0.0f};
    pre_emphasis(y, -0.97f);
    EXPECT_EQ(y, (std::vector<float>{1.97f, 2.97f, 1.94f}));
    std::vector<float> none;
    pre_emphasis(none, 0.97f);
    EXPECT_TRUE(none.empty());
}

TEST(PreEmphasis, GainOnTheSpectrumMatchesFilteringTheSignal)
{
    const auto gain = pre_emphasis_gain(-0.97f, 2048);
    ASSERT_EQ(gain.size(), 1025u);
    // A steady signal is scaled by 1 + 0.97 and an alternating one by 1 - 0.97; power takes the
    // square.
    EXPECT_NEAR(gain.front(), 1.97f * 1.97f, 1e-4f);
    EXPECT_NEAR(gain.back(), 0.03f * 0.03f, 1e-6f);

    auto signal = test::hits_at(test::beat_times(120.0, 0.1, 2.0), 22050.0, 2.0);
    // Has to come before the filter, which overwrites the signal.
    const auto plain = stft_power(signal, {});
    pre_emphasis(signal, -0.97f);
    const auto filtered = stft_power(signal, {});
    for (const std::size_t frame : {10u, 30u, 50u})
    {
        double expected = 0.0;
        double actual = 0.0;
        for (std::size_t k = 0; k < gain.size(); ++k)
        {
            expected += static_cast<double>(gain[k] * plain.at(frame, k));
            actual += static_cast<double>(filtered.at(frame, k));
        }
        // The match is approximate because the window weights a sample and its predecessor
        // differently.
        EXPECT_NEAR(actual / expected, 1.0, 0.01) << frame;
    }
}

TEST(MedianFilter, MirroredEdgesAndOddWidths)
{
    const std::vector<float> x{5, 1, 9, 2, 8};
    // Edges mirror with the end sample repeated: [1 5 | 5 1 9 2 8 | 8 2].
    EXPECT_EQ(median_filter(x, 5), (std::vector<float>{5, 5, 5, 8, 8}));
    EXPECT_EQ(median_filter(x, 1), x);
    EXPECT_EQ(median_filter(std::vector<float>{3}, 5), std::vector<float>{3});
    EXPECT_THROW(median_filter(x, 4), std::invalid_argument);
}

TEST(Similarity, CosineOfSignalsCutToTheShorterOne)
{
    const std::vector<float> a = {1.0f, 0.0f, 5.0f};
    const std::vector<float> b = {1.0f, 0.0f};
    // Using the full length of a in its norm would give 1 / √26, about 0.2.
    EXPECT_DOUBLE_EQ(cosine_similarity(a, b), 1.0) << "both cut to the shorter length";
    EXPECT_DOUBLE_EQ(cosine_similarity(a, std::vector<float>{0.0f, 2.0f}), 0.0);
    EXPECT_DOUBLE_EQ(cosine_similarity(b, std::vector<float>{-3.0f, 0.0f}), -1.0);
    EXPECT_DOUBLE_EQ(cosine_similarity(std::vector<float>{1.0f, 1.0f}, std::vector<float>{0.5f, 0.0f}),
                     std::sqrt(0.5));
    // A zero norm or no common samples gives 0 instead of a division by zero.
    EXPECT_EQ(cosine_similarity(std::vector<float>(4, 0.0f), a), 0.0);
    EXPECT_EQ(cosine_similarity({}, a), 0.0);
}

} // namespace
} // namespace ferrow::dsp
