#include "dsp/beat_grid.hpp"
#include "dsp/beat_track.hpp"
#include "dsp/onset.hpp"
#include "dsp/tempo.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ferrow::dsp
{
namespace
{
// Keeps the envelope together with the true beats. The frame rate assumes the hop of 512 that the
// onset envelope uses by default.
struct Song
{
    double rate;
    std::vector<float> envelope;
    std::vector<double> beats;
    double frame_rate() const { return rate / 512.0; }
};

Song hits_song(double bpm, double rate, double first, double duration)
{
    // The beats are filled in first because the hits rendered below are placed on them.
    Song song{rate, {}, test::beat_times(bpm, first, duration)};
    song.envelope = onset_strength(test::hits_at(song.beats, rate, duration), rate);
    return song;
}

// Share of tracked beats within 70 ms of a true beat.
double hit_rate(const std::vector<std::size_t>& beats, const Song& song)
{
    // Measures how many tracked beats are right, not how many true beats were found, so skipped
    // beats do not lower the share. The list must not be empty, or the share becomes 0 / 0.
    const auto near_truth = [&](std::size_t frame)
    {
        const double time = static_cast<double>(frame) / song.frame_rate();
        return std::any_of(song.beats.begin(), song.beats.end(),
                           [&](double t) { return std::abs(t - time) <= 0.07; });
    };
    return static_cast<double>(std::count_if(beats.begin(), beats.end(), near_truth)) /
           static_cast<double>(beats.size());
}

TEST(Tempogram, AveragedProfilePeaksAtTheBeatLag)
{
    const auto song = hits_song(120.0, 22050.0, 0.5, 20.0);
    const auto tempogram = average_tempogram(song.envelope, 384);
    ASSERT_EQ(tempogram.size(), 384u);
    // Lag 0 compares the envelope with itself, so the normalised profile is 1 there. The search
    // below starts at lag 10 to stay clear of that peak and ends before the two-beat lag of 43.
    EXPECT_NEAR(tempogram[0], 1.0f, 1e-5f);
    // 120 BPM at 22050 / 512 frames per second: one beat every 21.5 frames.
    const auto best = std::max_element(tempogram.begin() + 10, tempogram.begin() + 30) - tempogram.begin();
    EXPECT_TRUE(best == 21 || best == 22) << best;
    EXPECT_EQ(average_tempogram({}, 8), std::vector<float>(8, 0.0f));
}

TEST(Tempogram, OneLagsStrengthAgreesWithTheWholeTempogramScaledToItsPeak)
{
    const auto song = hits_song(120.0, 22050.0, 0.5, 20.0);
    // Silence before and after the hits: frames that are all silence share nothing of the average.
    std::vector<float> padded(2000, 0.0f);
    std::copy(song.envelope.begin(), song.envelope.end(), padded.begin() + 600);
    const std::vector<float> short_envelope(song.envelope.begin() + 40, song.envelope.begin() + 140);
    // Thousands of frames whose tempo changes halfway: a frame counted twice or left out anywhere
    // along it moves the average away from the direct sums.
    auto changing = hits_song(120.0, 22050.0, 0.5, 40.0).envelope;
    const auto slower = hits_song(90.0, 22050.0, 0.3, 37.0).envelope;
    changing.insert(changing.end(), slower.begin(), slower.end());
    struct Case
    {
        const char* name;
        std::span<const float> envelope;
        std::size_t win_length;
    };
    const Case cases[] = {{"hits", song.envelope, 384},
                          {"hits in long silence", padded, 384},
                          {"shorter than the window", short_envelope, 384},
                          {"short window", song.envelope, 16},
                          {"tempo change over many frames", changing, 384}};
    for (const Case& c : cases)
    {
        const auto tempogram = average_tempogram(c.envelope, c.win_length);
        const float peak = *std::max_element(tempogram.begin(), tempogram.end());
        for (std::size_t lag : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{11},
                                std::size_t{21}, std::size_t{22}, std::size_t{43}, c.win_length - 1})
        {
            if (lag >= c.win_length)
                continue;
            EXPECT_NEAR(tempogram_lag_strength(c.envelope, c.win_length, lag), tempogram[lag] / peak, 2e-6)
                << c.name << ", lag " << lag;
        }
    }
    const std::vector<float> silence(500, 0.0f);
    EXPECT_EQ(tempogram_lag_strength(silence, 384, 22), 0.0);
    EXPECT_EQ(tempogram_lag_strength({}, 384, 22), 0.0);
    EXPECT_EQ(tempogram_lag_strength(song.envelope, 384, 384), 0.0) << "a lag beyond the window";
    EXPECT_EQ(tempogram_lag_strength(song.envelope, 1, 0), 0.0) << "a window of one frame";
}

TEST(EstimateTempo, PriorPicksTheMetricalLevelAndInterpolationRefinesIt)
{
    const auto song = hits_song(124.0, 48000.0, 0.25, 40.0);
    // The envelope has 93.75 frames per second, so a beat at 124 BPM lasts 45.36 frames, between
    // the whole lags 45 and 46.
    const auto estimate = estimate_tempo(song.envelope, song.frame_rate());
    // Neighbouring whole lags at 48 kHz are 125.0 and 122.3 BPM.
    EXPECT_TRUE(std::abs(estimate.bpm - 125.0) < 0.01 || std::abs(estimate.bpm - 122.28) < 0.01)
        << estimate.bpm;
    EXPECT_NEAR(estimate.refined_bpm, 124.0, 0.6);
    EXPECT_NEAR(estimate.refined_bpm, lag_to_bpm(estimate.period, song.frame_rate()), 1e-9);

    // Without energy no lag stands out, and the tempo is reported as 0.
    EXPECT_EQ(estimate_tempo(std::vector<float>(3000, 0.0f), 43.0).bpm, 0.0);
    EXPECT_EQ(estimate_tempo({}, 43.0).bpm, 0.0);
}

TEST(FitBeatPeriod, LeastSquaresThroughSkipsAndOutliers)
{
    // Beats every 45.3 frames rounded to whole frames, one skipped and one misplaced.
    std::vector<std::size_t> beats;
    for (int i = 0; i < 40; ++i)
    {
        if (i != 12)
        {
            beats.push_back(static_cast<std::size_t>(std::lround(10.0 + 45.3 * i)));
        }
    }
    // Moves the beat of i = 21 from frame 961 to 976. Index 20 is no longer i = 20 because beat 12
    // was left out; the list stays in ascending order.
    beats[20] += 15;
    const auto period = fit_beat_period(beats, 45.0);
    ASSERT_TRUE(period.has_value());
    EXPECT_NEAR(*period, 45.3, 0.01);

    // Three beats are too few for a fit, even when they are perfectly regular.
    EXPECT_FALSE(fit_beat_period(std::vector<std::size_t>{0, 45, 90}, 45.0).has_value());
    EXPECT_FALSE(fit_beat_period(beats, 30.0).has_value()); // a different tempo is not a refinement
}

TEST(TrackBeats, FollowsHitsAndTrimsTheSilentEnds)
{
    const auto song = hits_song(100.0, 22050.0, 3.0, 30.0);
    const auto beats = track_beats(song.envelope, 100.0, song.frame_rate());
    // At 0.6 s per beat about 45 beats fit between 3 s and 30 s. The assertion also keeps the list
    // from being empty for the calls below.
    ASSERT_GT(beats.size(), 40u);
    EXPECT_GE(hit_rate(beats, song), 0.95);
    // Nothing sounds before 3.0 s, so beats extrapolated into the silent lead must have been
    // removed.
    EXPECT_GE(static_cast<double>(beats.front()) / song.frame_rate(), 2.9);
    EXPECT_TRUE(std::is_sorted(beats.begin(), beats.end()));

    EXPECT_TRUE(track_beats(std::vector<float>(500, 0.0f), 120.0, 43.0).empty());
    EXPECT_THROW(track_beats(song.envelope, 0.0, 43.0), std::invalid_argument);
}

struct GridCase
{
    double bpm;
    double rate;
};

class BeatGridPrecision : public testing::TestWithParam<GridCase>
{
};

TEST_P(BeatGridPrecision, SteadyTempoWithinFiveHundredthsOfABeatPerMinute)
{
    const auto [bpm, rate] = GetParam();
    const auto song = hits_song(bpm, rate, 0.4, 60.0);
    const auto grid = track_tempo_and_beats(song.envelope, song.frame_rate());
    // At 124 BPM and 93.75 frames per second a deviation of 0.05 BPM changes the beat by about
    // 0.02 frames, whereas a whole lag changes the tempo by almost 3 BPM.
    EXPECT_NEAR(grid.bpm, bpm, 0.05);
    EXPECT_GE(hit_rate(grid.beats, song), 0.95);
}

// The beat lengths fall between whole frames: 110 BPM at 22050 Hz gives 23.49 frames, nearly
// halfway between two lags.
INSTANTIATE_TEST_SUITE_P(Tempi, BeatGridPrecision,
                         testing::Values(GridCase{124.0, 48000.0}, GridCase{97.0, 44100.0},
                                         GridCase{128.0, 44100.0}, GridCase{140.0, 48000.0},
                                         GridCase{110.0, 22050.0}));

TEST(BeatGrid, NoPeriodicEnergyMeansNoTempoAndNoBeats)
{
    const auto grid = track_tempo_and_beats(std::vector<float>(2000, 0.0f), 86.0);
    EXPECT_EQ(grid.bpm, 0.0);
    EXPECT_TRUE(grid.beats.empty());
}

} // namespace
} // namespace ferrow::dsp
