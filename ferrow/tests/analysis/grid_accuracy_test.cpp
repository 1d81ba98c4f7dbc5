// The grid of generated songs that resemble records (slow songs with busy hats, waltzes, marches,
// swing, sound from the first sample), read from their whole export, against the generator's truth.
#include "analysis/bpm_detection.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/arrangement.hpp"
#include "fixtures/record_like_song.hpp"
#include "fixtures/song_synthesis.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace ferrow::bpm_detection
{
namespace
{
using fixtures::Groove;
using fixtures::Hats;

// Songs whose tempo the prior around 120 BPM alone reads at double speed are among them (70 and 76
// BPM); the MIDI files name the level where the audio cannot.
const std::vector<fixtures::RecordLikeSong> songs{
    {"trap_70_sixteenths_midi", 70, 4, Groove::HALF_TIME, Hats::SIXTEENTHS, 0.0, true, 0.0, true},
    {"lofi_72_sixteenths_midi", 72, 4, Groove::BOOM_BAP, Hats::SIXTEENTHS, 0.0, false, 0.0, true},
    {"lofi_72_sixteenths", 72, 4, Groove::BOOM_BAP, Hats::SIXTEENTHS, 0.0, false, 0.0, false},
    {"ballad_76_half_time", 76, 4, Groove::HALF_TIME, Hats::EIGHTHS, 0.0, false, 0.5, false},
    {"hip_hop_88_sixteenths_pickup", 88, 4, Groove::KICKS_ON_ONE_AND_THREE, Hats::SIXTEENTHS, 0.0, true, 0.0,
     false},
    {"swung_92", 92, 4, Groove::BACKBEAT, Hats::EIGHTHS, 1.0, false, 0.0, false},
    {"waltz_96", 96, 3, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, false},
    {"waltz_132_midi", 132, 3, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.4, true},
    {"march_112", 112, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, false},
    {"march_104_midi", 104, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.2, true},
    // Compound meters at their quarter-note tempo: a ballad felt at 56 dotted quarters, whose grid
    // the tracker first locks onto the quarters, with and without MIDI; a jig tracked at its felt
    // beat; a 12/8 shuffle; 6/8 with sixteenths at a fast dotted quarter.
    {"ballad_6_8_midi", 84, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, true, true},
    {"ballad_6_8", 84, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.3, false, true},
    {"jig_6_8_pickup", 144, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.0, false, true},
    {"shuffle_12_8", 90, 4, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, false, true},
    // Tracked in eighths at 252 BPM at first; at two thirds of that its sixteenths pass for a beat.
    {"six_eight_84_sixteenths", 126, 2, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, false, 0.3, false, true},
};

// The share of true beats that a detected beat matches within 70 ms, one to one.
double beats_found(const std::vector<double>& detected, const std::vector<double>& truth)
{
    std::size_t found = 0;
    std::size_t next = 0;
    for (const double beat : truth)
    {
        while (next < detected.size() && detected[next] < beat - 0.07)
        {
            ++next;
        }
        if (next < detected.size() && detected[next] <= beat + 0.07)
        {
            ++found;
            ++next;
        }
    }
    return truth.empty() ? 0.0 : static_cast<double>(found) / static_cast<double>(truth.size());
}

TEST(RecordLikeSongs, TempoMeterAndBeatOne)
{
    for (const auto& song : songs)
    {
        const fixtures::TempDir dir;
        const auto files = fixtures::write_song(dir.path() / "Song", song.spec(12));

        const auto result = analyze_rhythm(discovery::discover_project(files.folder)).result;

        EXPECT_NEAR(result.bpm, song.bpm, 0.001 * song.bpm) << song.name;
        EXPECT_EQ(result.time_signature, song.time_signature()) << song.name;
        EXPECT_NEAR(result.downbeat_time, files.truth.downbeat_time, 0.07) << song.name;
        ASSERT_FALSE(result.beat_times.empty()) << song.name;
        EXPECT_GE(result.beat_times.front(), files.truth.beat_times.front() - 0.07) << song.name;
        EXPECT_GE(beats_found(result.beat_times, files.truth.beat_times), 0.95) << song.name;
        EXPECT_LE(result.beat_times.size(), files.truth.beat_times.size() + 1) << song.name;
    }
}

// Without beat 1 the first beat starts a bar, and the records still count quarter notes.
TEST(RecordLikeSongs, ACompoundSongWithoutBeatOneStillCountsQuarterNotes)
{
    const fixtures::RecordLikeSong jig{"jig", 144,   2,   Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false,
                                       0.0,   false, true};
    const fixtures::TempDir dir;
    const auto files = fixtures::write_song(dir.path() / "Song", jig.spec(12));

    const auto result = analyze_bpm(files.stems.front(), /*detect_downbeat=*/false);

    EXPECT_NEAR(result.bpm, 144.0, 0.144);
    EXPECT_EQ(result.time_signature, "6/8");
    EXPECT_GE(beats_found(result.beat_times, files.truth.beat_times), 0.95);
}

std::vector<float> mono_of(const fixtures::AudioData& audio)
{
    std::vector<float> samples(audio.frames());
    const auto channels = static_cast<std::size_t>(audio.channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        for (std::size_t c = 0; c < channels; ++c)
        {
            samples[i] += audio.samples[i * channels + c] / static_cast<float>(channels);
        }
    }
    return samples;
}

// An excerpt that starts inside a held chord: the drums come in 1.5 s later, but the sound rises
// out of the silence before the file at its first sample. That rise is no beat, and no beat 1.
TEST(RecordLikeSongs, ASoundHeldFromTheFirstSampleGetsNoBeat)
{
    fixtures::SongSpec spec;
    spec.bpm = 100.0;
    spec.sample_rate = 22050;
    spec.bars = 10;
    spec.leading_silence = 1.5;
    const auto truth = fixtures::song_truth(spec);
    auto samples = mono_of(fixtures::render_song(spec, truth, fixtures::arrange_song(spec, truth)).drums);
    for (std::size_t n = 0; n < samples.size(); ++n)
    {
        const double t = static_cast<double>(n) / spec.sample_rate;
        for (const double hz : {261.6, 329.6, 392.0})
        {
            samples[n] += static_cast<float>(0.05 * std::sin(2.0 * std::numbers::pi * hz * t));
        }
    }

    const auto result = analyze_samples(samples, spec.sample_rate);

    ASSERT_FALSE(result.beat_times.empty());
    EXPECT_GE(result.beat_times.front(), truth.first_sound_time - 0.07);
    EXPECT_NEAR(result.downbeat_time, truth.downbeat_time, 0.07);
    EXPECT_NEAR(result.bpm, spec.bpm, 0.001 * spec.bpm);
}

} // namespace
} // namespace ferrow::bpm_detection
