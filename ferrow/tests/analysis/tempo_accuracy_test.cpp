// Tempo, beats and beat 1 of generated songs against their known timing.
#include "analysis/bpm_detection.hpp"
#include "fixtures/arrangement.hpp"
#include "fixtures/song_synthesis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ferrow::bpm_detection
{
namespace
{
struct SongCase
{
    double bpm;
    int sample_rate;
    // Turns on both the pickup and 0.6 s of silence before the music, so beat 1 is no longer at
    // the start of the audio.
    bool pickup_and_silence;
};

// Test names may hold only letters, digits and underscores, so the tempo is written in hundredths:
// 127.96 becomes "bpm12796". Rounding matters, as a plain cast could cut a product just below
// 12796.
std::string case_name(const testing::TestParamInfo<SongCase>& info)
{
    const auto& c = info.param;
    std::string bpm = std::to_string(static_cast<int>(std::lround(c.bpm * 100.0)));
    return "bpm" + bpm + "_" + std::to_string(c.sample_rate) + (c.pickup_and_silence ? "_pickup" : "_plain");
}

std::vector<float> mono(const fixtures::AudioData& audio)
{
    std::vector<float> samples(audio.frames());
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        double sum = 0.0;
        for (std::size_t c = 0; c < static_cast<std::size_t>(audio.channels); ++c)
        {
            sum += static_cast<double>(audio.samples[i * static_cast<std::size_t>(audio.channels) + c]);
        }
        samples[i] = static_cast<float>(sum / audio.channels);
    }
    return samples;
}

// The true beats at the metrical level the analysis chose (ratio 2: eighths, 0.5: every other beat).
std::vector<double> true_grid(const fixtures::SongTruth& truth, double ratio)
{
    std::vector<double> grid;
    // At 120 BPM a beat lasts 0.5 s, so ratio 2 steps by 0.25 s and ratio 0.5 by 1 s.
    const double step = truth.seconds_per_beat / ratio;
    // Repeated addition gathers rounding error; the small margin keeps the last beat from being
    // dropped.
    for (double t = truth.beat_times.front(); t <= truth.beat_times.back() + 1e-9; t += step)
    {
        grid.push_back(t);
    }
    return grid;
}

class GeneratedSongs : public testing::TestWithParam<SongCase>
{
};

TEST_P(GeneratedSongs, TempoBeatsAndBeatOne)
{
    const auto& c = GetParam();
    fixtures::SongSpec spec;
    spec.bpm = c.bpm;
    spec.sample_rate = c.sample_rate;
    spec.bars = 24;
    spec.pickup = c.pickup_and_silence;
    spec.leading_silence = c.pickup_and_silence ? 0.6 : 0.0;
    const auto truth = fixtures::song_truth(spec);
    const auto drums = fixtures::render_song(spec, truth, fixtures::arrange_song(spec, truth)).drums;

    const auto result = analyze_samples(mono(drums), c.sample_rate);

    // 90 to 160 BPM must read the written tempo; outside it the prior around 120 may pick the
    // double or half tempo.
    std::vector<double> levels{1.0};
    if (c.bpm < 90.0 || c.bpm > 160.0)
    {
        levels = {0.5, 1.0, 2.0};
    }
    // The tolerance is a thousandth of the level tried: 0.12 BPM around 120, or 0.087 around 87
    // for half of 174.
    const auto level = std::find_if(
        levels.begin(), levels.end(),
        [&](double ratio) { return std::abs(result.bpm - ratio * c.bpm) <= 0.001 * ratio * c.bpm; });
    // Must stop the test here, because the iterator is dereferenced below.
    ASSERT_NE(level, levels.end()) << "detected " << result.bpm;
    RecordProperty("detected_bpm", std::to_string(result.bpm));

    const auto grid = true_grid(truth, *level);
    // Counts detected beats near a true one, so a stray beat lowers the share but a missed beat
    // does not.
    const auto on_grid =
        std::count_if(result.beat_times.begin(), result.beat_times.end(),
                      [&](double beat) {
                          return std::any_of(grid.begin(), grid.end(),
                                             [&](double t) { return std::abs(t - beat) <= 0.07; });
                      });
    ASSERT_FALSE(result.beat_times.empty());
    EXPECT_GE(static_cast<double>(on_grid) / static_cast<double>(result.beat_times.size()), 0.95);

    // Beats sit on the attack: an envelope late by a frame would put every cut after the transient.
    std::vector<double> deviations;
    for (const double beat : result.beat_times)
    {
        const auto nearest =
            std::min_element(grid.begin(), grid.end(),
                             [beat](double a, double b) { return std::abs(a - beat) < std::abs(b - beat); });
        // The sign is kept, positive meaning late, so a shift shared by all beats shows in the
        // median while scatter to both sides cancels out.
        deviations.push_back(beat - *nearest);
    }
    const auto middle = deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 2);
    // Puts only the median in place, without a full sort; a few stray beats hardly move it, as
    // they would a mean.
    std::nth_element(deviations.begin(), middle, deviations.end());
    EXPECT_LE(std::abs(*middle), 0.005);
    EXPECT_NEAR(result.downbeat_time, truth.downbeat_time, 0.07);
}

// Six tempi, two rates and two starts make 24 songs. Only 80 and 174 BPM lie outside the range
// that must read the written tempo.
std::vector<SongCase> song_cases()
{
    std::vector<SongCase> cases;
    for (const double bpm : {80.0, 97.0, 120.0, 127.96, 140.0, 174.0})
    {
        for (const int rate : {44100, 48000})
        {
            for (const bool pickup : {false, true})
            {
                cases.push_back({bpm, rate, pickup});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tempi, GeneratedSongs, testing::ValuesIn(song_cases()), case_name);

} // namespace
} // namespace ferrow::bpm_detection
