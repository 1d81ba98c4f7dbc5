#include "analysis/bar_grid.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ferrow::bar_grid
{
namespace
{
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct SteadyCase
{
    const char* name;
    double bpm;
    double downbeat;
    double trim;
    double duration;
    int beats_per_bar;
    std::vector<double> expected;
};

class SteadyBarTimes : public ::testing::TestWithParam<SteadyCase>
{
};

TEST_P(SteadyBarTimes, ListsEveryBarLineOfTheStems)
{
    const SteadyCase& c = GetParam();
    const std::vector<double> times =
        steady_bar_times(c.bpm, c.downbeat, c.trim, c.duration, c.beats_per_bar);
    ASSERT_EQ(times.size(), c.expected.size());
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        EXPECT_NEAR(times[i], c.expected[i], 1e-9) << "bar " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteadyBarTimes,
    ::testing::Values(SteadyCase{"beat_one_at_the_trim", 120.0, 1.5, 1.5, 6.0, 4, {0.0, 2.0, 4.0, 6.0}},
                      // a pickup beat: the music starts half a second before beat 1, and so do the stems
                      SteadyCase{"pickup_before_beat_one", 120.0, 1.0, 0.5, 5.0, 4, {0.5, 2.5, 4.5}},
                      // the trim stops short of the first sound: beat 1 lies a little inside the stems
                      SteadyCase{"trim_before_the_sound", 120.0, 0.512, 0.5, 4.1, 4, {0.012, 2.012, 4.012}},
                      // the trim cuts a few milliseconds into beat 1: that bar line is the stems' start
                      SteadyCase{"trim_just_after_beat_one", 120.0, 0.49, 0.5, 3.0, 4, {0.0, 1.99}},
                      SteadyCase{"bars_of_three", 120.0, 0.0, 0.0, 3.2, 3, {0.0, 1.5, 3.0}},
                      SteadyCase{"no_tempo", 0.0, 0.0, 0.0, 10.0, 4, {}},
                      SteadyCase{"no_audio", 120.0, 0.0, 0.0, 0.0, 4, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SteadyBarTimes, NonIntegerTempoKeepsItsPeriodOverTheWholeSong)
{
    const double bpm = 127.96;
    const std::vector<double> times = steady_bar_times(bpm, 0.25, 0.0, 180.0);
    const double bar = 4 * 60.0 / bpm;
    ASSERT_EQ(times.size(), static_cast<std::size_t>(std::floor((180.0 - 0.25) / bar)) + 1);
    EXPECT_NEAR(times.back(), 0.25 + static_cast<double>(times.size() - 1) * bar, 1e-9);
}

// Quiet noise under hits of a decaying tone that start at known samples.
std::vector<float> hits_over_noise(const std::vector<std::size_t>& starts, std::size_t length)
{
    std::vector<float> mono(length);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0F, 0.002F);
    for (float& sample : mono)
    {
        sample = noise(random);
    }
    for (const std::size_t start : starts)
    {
        for (std::size_t i = 0; i < 4800 && start + i < length; ++i)
        {
            const double t = static_cast<double>(i) / 48000.0;
            mono[start + i] +=
                static_cast<float>(0.6 * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 180.0 * t + 0.3));
        }
    }
    return mono;
}

TEST(SnapToAttacks, MovesEachLineJustBeforeItsAttackAndNeverAfter)
{
    // attacks 12 ms late, 20 ms early and right on the grid; the fourth line has nothing near it
    const std::vector<std::size_t> attacks = {24576, 96000 - 960, 192000};
    const std::vector<float> mono = hits_over_noise(attacks, 300000);
    const std::vector<double> grid = {0.5, 2.0, 4.0, 6.0};
    const std::vector<double> snapped = snap_to_attacks(grid, mono, 48000);
    ASSERT_EQ(snapped.size(), grid.size());
    for (std::size_t i = 0; i < attacks.size(); ++i)
    {
        const double attack = static_cast<double>(attacks[i]) / 48000.0;
        EXPECT_LE(snapped[i], attack) << "line " << i;
        EXPECT_GE(snapped[i], attack - 0.002) << "line " << i;
    }
    EXPECT_DOUBLE_EQ(snapped[3], 6.0);
}

// The run places its bar lines from the written stem; reading only each line's window must give
// what the whole stem in memory gives, lines near the file's ends included.
TEST(SnapToAttacks, FromTheStemFileAsFromItsSamples)
{
    const fixtures::TempDir dir;
    const std::vector<float> mono = hits_over_noise({300, 24576, 96000 - 960, 192000, 299800}, 300000);
    fixtures::AudioData stereo{{}, 2, 48000};
    for (const float sample : mono)
    {
        stereo.samples.insert(stereo.samples.end(), {sample, sample});
    }
    const auto path = dir.path() / "00_full_mix.wav";
    fixtures::write_wav(path, stereo, fixtures::SampleFormat::FLOAT);
    const std::vector<double> grid = {0.0, 0.5, 2.0, 4.0, 6.0, 6.245, 6.25};
    dsp::MonoFile file(path);
    EXPECT_EQ(snap_to_attacks(grid, file), snap_to_attacks(grid, mono, 48000));
}

TEST(SnapToAttacks, SilenceAndAnEmptyGridStayAsTheyAre)
{
    const std::vector<float> silence(96000, 0.0F);
    EXPECT_THAT(snap_to_attacks(std::vector<double>{0.0, 1.0}, silence, 48000), ElementsAre(0.0, 1.0));
    EXPECT_THAT(snap_to_attacks({}, silence, 48000), IsEmpty());
}

} // namespace
} // namespace ferrow::bar_grid
