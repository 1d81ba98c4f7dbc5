// Beat 1 of generated songs in many grooves, read from their whole export as the pipeline reads it.
#include "analysis/alignment.hpp"
#include "analysis/bpm_detection.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ferrow::bpm_detection
{
namespace
{
using fixtures::Groove;

// One song to generate. The table below fills it by position, so a reordered field would silently
// change the meaning of rows whose types still convert.
struct StyleCase
{
    Groove groove;
    double bpm;
    int sample_rate;
    int beats_per_bar;
    bool pickup;
    // Seconds of silence before the music; 0.0 means none and leaves the suffix out of the case
    // name.
    double leading_silence;
    // Whether MIDI files are written next to the audio, so that beat 1 is checked both with and
    // without that extra evidence.
    bool midi;
};

// There is no default label, so compilers that warn about unhandled enumerators can point out a
// new groove. The return after the switch covers values outside the enumeration.
std::string groove_name(Groove groove)
{
    switch (groove)
    {
    case Groove::BACKBEAT:
        return "backbeat";
    case Groove::FOUR_ON_THE_FLOOR:
        return "four_on_the_floor";
    case Groove::KICKS_ON_ONE_AND_THREE:
        return "kicks_on_1_and_3";
    case Groove::BOOM_BAP:
        return "boom_bap";
    case Groove::HALF_TIME:
        return "half_time";
    case Groove::SYNCOPATED:
        return "syncopated";
    }
    return "groove";
}

// Builds the label for failure messages. The second row of the table, for example, becomes
// backbeat_4_97bpm_48000_pickup_silence. The cast drops any fraction of the tempo, so 97.5 would
// also read 97.
std::string case_name(const StyleCase& c)
{
    return groove_name(c.groove) + "_" + std::to_string(c.beats_per_bar) + "_" +
           std::to_string(static_cast<int>(c.bpm)) + "bpm_" + std::to_string(c.sample_rate) +
           (c.pickup ? "_pickup" : "") + (c.leading_silence > 0.0 ? "_silence" : "") +
           (c.midi ? "_midi" : "");
}

// Covers each groove with and without a pickup, at slow and fast tempos and at two sample rates.
// The last four rows have three beats to the bar, so the bar line cannot be assumed to come back
// every fourth beat.
const std::vector<StyleCase> styles{
    {Groove::BACKBEAT, 120, 44100, 4, false, 0.0, true},
    {Groove::BACKBEAT, 97, 48000, 4, true, 0.6, false},
    {Groove::BACKBEAT, 174, 48000, 4, false, 0.4, true},
    {Groove::FOUR_ON_THE_FLOOR, 124, 48000, 4, false, 0.0, true},
    {Groove::FOUR_ON_THE_FLOOR, 128, 44100, 4, false, 0.5, false},
    {Groove::FOUR_ON_THE_FLOOR, 122, 48000, 4, true, 0.3, true},
    {Groove::FOUR_ON_THE_FLOOR, 140, 44100, 4, true, 0.0, false},
    {Groove::KICKS_ON_ONE_AND_THREE, 96, 44100, 4, true, 0.6, true},
    {Groove::KICKS_ON_ONE_AND_THREE, 132, 44100, 4, false, 0.25, false},
    {Groove::KICKS_ON_ONE_AND_THREE, 110, 48000, 4, false, 0.0, false},
    {Groove::KICKS_ON_ONE_AND_THREE, 100, 48000, 4, true, 0.0, true},
    {Groove::KICKS_ON_ONE_AND_THREE, 86, 48000, 4, false, 0.7, true},
    {Groove::BOOM_BAP, 90, 44100, 4, false, 0.0, true},
    {Groove::BOOM_BAP, 88, 48000, 4, true, 0.6, false},
    {Groove::BOOM_BAP, 95, 44100, 4, false, 0.35, false},
    {Groove::HALF_TIME, 140, 48000, 4, false, 0.0, true},
    {Groove::HALF_TIME, 150, 44100, 4, true, 0.0, false},
    {Groove::HALF_TIME, 128, 48000, 4, false, 0.45, false},
    {Groove::SYNCOPATED, 105, 44100, 4, false, 0.0, true},
    {Groove::SYNCOPATED, 118, 48000, 4, true, 0.0, false},
    {Groove::SYNCOPATED, 126, 48000, 4, false, 0.3, false},
    {Groove::SYNCOPATED, 100, 44100, 4, true, 0.5, true},
    {Groove::BACKBEAT, 90, 44100, 3, false, 0.0, true},
    {Groove::BACKBEAT, 150, 48000, 3, true, 0.0, false},
    {Groove::BACKBEAT, 108, 48000, 3, false, 0.4, true},
    {Groove::BOOM_BAP, 84, 44100, 3, true, 0.2, false},
};

// Any bar line of the song will do, not just the first, so a beat 1 found a whole bar late still
// counts as right. The 0.07 s tolerance is far below one beat even at the fastest tempo in the
// table, 174 BPM with about 0.345 s per beat, so a neighbouring beat cannot pass by accident.
bool on_a_bar_line(double time, const fixtures::SongTruth& truth)
{
    return std::any_of(truth.bar_downbeat_times.begin(), truth.bar_downbeat_times.end(),
                       [time](double bar) { return std::abs(bar - time) <= 0.07; });
}

// All but one song must find a true bar line, and wherever the kick vote alone is right, the
// combination must be right too.
TEST(DownbeatStyles, BeatOneOnABarLineInEveryGroove)
{
    int wrong = 0;
    for (const auto& c : styles)
    {
        fixtures::SongSpec spec;
        spec.groove = c.groove;
        spec.bpm = c.bpm;
        spec.sample_rate = c.sample_rate;
        spec.beats_per_bar = c.beats_per_bar;
        spec.pickup = c.pickup;
        spec.leading_silence = c.leading_silence;
        spec.write_midi = c.midi;
        spec.bars = 12;
        // A new folder for each song, removed before the next one, so discovery never sees the
        // files of an earlier case.
        const fixtures::TempDir dir;
        const auto files = fixtures::write_song(dir.path() / "Song", spec);
        const auto analysis = analyze_rhythm(discovery::discover_project(files.folder));
        // Asserted rather than expected, because the cues are read through this optional further
        // down.
        ASSERT_TRUE(analysis.downbeat.has_value()) << case_name(c);
        const bool right = on_a_bar_line(analysis.result.downbeat_time, files.truth);
        wrong += right ? 0 : 1;
        EXPECT_TRUE(right) << case_name(c) << ": beat 1 at " << analysis.result.downbeat_time;
        // The kick cue has to come first in the list, and the name check guards that order before
        // its phase is used.
        const auto& kick = analysis.downbeat->cues.front();
        ASSERT_EQ(kick.name, "kick");
        // A phase is an index into the first beats, so looking it up in beat_times gives the time
        // the kick vote would have chosen alone. Other cues may correct a wrong kick vote but must
        // not spoil a right one.
        if (on_a_bar_line(analysis.result.beat_times[kick.phase], files.truth))
        {
            EXPECT_TRUE(right) << case_name(c) << ": the kick vote alone was right";
        }
    }
    EXPECT_LE(wrong, 1);
}

// The pickup puts beats ahead of the first full bar, so the first beat and beat 1 are different
// beats and switching detection off has a visible effect.
TEST(DownbeatOptions, DetectionOffKeepsTheFirstBeatAndTheBeatOffsetMovesTheChosenBeat)
{
    fixtures::SongSpec spec;
    spec.groove = Groove::KICKS_ON_ONE_AND_THREE;
    spec.sample_rate = 22050;
    spec.bars = 8;
    spec.pickup = true;
    spec.leading_silence = 0.3;
    const fixtures::TempDir dir;
    const auto files = fixtures::write_song(dir.path() / "Song", spec);
    const auto inventory = discovery::discover_project(files.folder);

    const auto off = analyze_rhythm(inventory, false);
    ASSERT_FALSE(off.result.beat_times.empty());
    // Exact, because without detection the downbeat is copied from the beat list. No estimate is
    // attached either, so readers of the downbeat field must check it first.
    EXPECT_EQ(off.result.downbeat_time, off.result.beat_times.front());
    EXPECT_FALSE(off.downbeat.has_value());

    const auto on = analyze_rhythm(inventory, true);
    EXPECT_NEAR(on.result.downbeat_time, files.truth.downbeat_time, 0.07);
    config::TavrinPrepConfig config;
    config.beat_offset = -1;
    const auto nudged = alignment::adjust_tempo(on.result, config);
    // One beat back is 60 / BPM seconds, which would be 0.5 s at 120 BPM. The step uses the
    // detected tempo, not the tempo the song was written with.
    EXPECT_DOUBLE_EQ(nudged.result.downbeat_time, on.result.downbeat_time - 60.0 / on.result.bpm);
    config.beat_offset = -8;
    // Eight beats back would fall before the start of the file, and the time is held at exactly
    // 0.0 instead of going negative.
    EXPECT_EQ(alignment::adjust_tempo(on.result, config).result.downbeat_time, 0.0);
}

} // namespace
} // namespace ferrow::bpm_detection
