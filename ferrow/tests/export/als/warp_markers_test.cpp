#include "export/als/warp_markers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace ferrow::als
{
namespace
{

using ::testing::ElementsAreArray;
using Pairs = std::vector<WarpPair>;

// Beats every `spacing` seconds from `first` up to `last`.
std::vector<double> beats_from(double first, double last, double spacing = 0.5)
{
    std::vector<double> beats;
    // Repeated addition can land slightly above `last`; the small tolerance keeps that final beat.
    for (double time = first; time <= last + 1e-9; time += spacing)
    {
        beats.push_back(time);
    }
    return beats;
}

void expect_near_pairs(const Pairs& actual, const Pairs& expected)
{
    // Stops this helper on a length mismatch, so the loop does not index past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].seconds, expected[i].seconds, 1e-9) << "pair " << i;
        EXPECT_NEAR(actual[i].beat, expected[i].beat, 1e-9) << "pair " << i;
    }
}

// Markers rise strictly, and every neighbouring pair but the last implies a tempo within 10 % of
// the song's.
void expect_playable(const Pairs& markers, double tempo)
{
    for (std::size_t i = 1; i < markers.size(); ++i)
    {
        const double seconds = markers[i].seconds - markers[i - 1].seconds;
        const double beats = markers[i].beat - markers[i - 1].beat;
        ASSERT_GT(seconds, 0.0) << "marker " << i;
        ASSERT_GT(beats, 0.0) << "marker " << i;
        // The last pair is exempt from the tempo check, though not from rising. At 120 BPM the
        // others may imply 108 to 132.
        if (i + 1 < markers.size())
        {
            EXPECT_NEAR(60.0 * beats / seconds, tempo, tempo * 0.1) << "marker " << i;
        }
    }
}

TEST(WarpPairs, AlignmentModes)
{
    struct Case
    {
        const char* name;
        std::vector<double> beat_times;
        double downbeat_time;
        double trim_offset;
        const char* mode;
        Pairs expected;
    };
    // At 120 BPM a second holds 2 beats. In the second case the downbeat at 2.1 s, less 0.1 s of
    // trim, falls at 2.0 s and so on beat 4, and the beats before it get 3, 2, 1 and 0. A beat at
    // 0.4995 s with a trim of 0.5 s would be slightly negative and is moved to 0. In the last case
    // only 1.0 s survives a trim of 0.8 s, and one beat gives no pairs.
    const std::vector<Case> cases = {
        {"downbeat mode counts beats from the trim",
         {0.5, 1.0, 1.5},
         0.0,
         0.5,
         "downbeat",
         {{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}}},
        {"silence mode puts the downbeat on its bar; earlier beats count down to it",
         beats_from(0.1, 2.6),
         2.1,
         0.1,
         "silence",
         {{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}, {1.5, 3.0}, {2.0, 4.0}, {2.5, 5.0}}},
        {"silence mode starts at 0 s when no beat is found before the downbeat",
         beats_from(2.1, 3.1),
         2.1,
         0.1,
         "silence",
         {{0.0, 0.0}, {2.0, 4.0}, {2.5, 5.0}, {3.0, 6.0}}},
        {"a beat 1 ms before the trim still counts",
         {0.4995, 1.0},
         0.0,
         0.5,
         "downbeat",
         {{0.0, 0.0}, {0.5, 1.0}}},
        {"other modes keep the untrimmed beats at the song's tempo",
         {0.5, 1.0},
         0.0,
         0.3,
         "none",
         {{0.5, 1.0}, {1.0, 2.0}}},
        {"one beat is not enough", {0.5}, 0.0, 0.0, "none", {}},
        {"one beat after the trim is not enough", {0.5, 1.0}, 0.0, 0.8, "silence", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expect_near_pairs(warp_pairs({c.beat_times, c.downbeat_time, c.trim_offset}, c.mode, 120.0),
                          c.expected);
    }
}

TEST(WarpPairs, APickupBeatMovesBeatOneToTheNextBar)
{
    // 20 ms of silence, one pickup beat, then bar 1 at 0.52 s.
    const BeatGrid at_first_sound{beats_from(0.02, 4.02), 0.52, 0.02};
    // The same beats without a trim, so the clip keeps the 20 ms of silence and begins before its
    // first beat.
    const BeatGrid before_first_sound{beats_from(0.02, 4.02), 0.52, 0.0};
    for (const BeatGrid& grid : {at_first_sound, before_first_sound})
    {
        SCOPED_TRACE(grid.trim_offset);
        const Pairs pairs = warp_pairs(grid, "silence", 120.0);
        // The clip lasts 4.5 s or 9 beats, and the last argument is the song's tempo in beats per
        // second, 120 / 60.
        const Pairs markers = clip_warp_markers(4.5, 9.0, pairs, 2.0);

        expect_playable(markers, 120.0);
        const double downbeat_in_clip = 0.52 - grid.trim_offset;
        const auto downbeat = std::find_if(markers.begin(), markers.end(),
                                           [&](const WarpPair& marker)
                                           { return std::abs(marker.seconds - downbeat_in_clip) < 1e-9; });
        // The downbeat has to be found before it is dereferenced.
        ASSERT_NE(downbeat, markers.end());
        // By time alone the downbeat at 0.5 s would be beat 1, in the middle of a bar. It moves to
        // beat 4, the start of the next bar, so the pickup gets beat 3.
        EXPECT_EQ(downbeat->beat, 4.0);
        EXPECT_EQ(markers.front().seconds, 0.0);
        // Without a trim the pickup sits at 0.02 s, so the clip starts 0.04 beats earlier, at
        // 2.96; with the trim it starts at exactly 3.
        EXPECT_NEAR(markers.front().beat, 3.0 - (0.02 - grid.trim_offset) * 2.0, 1e-9);
    }
}

TEST(WarpPairs, InAWaltzBeatOneLandsOnABarOfThree)
{
    // One pickup beat before bar 1 at 0.52 s: bar 2 of the set starts at beat 3, not 4.
    const Pairs pairs = warp_pairs({beats_from(0.02, 4.02), 0.52, 0.02, 3.0}, "silence", 120.0);

    ASSERT_FALSE(pairs.empty());
    const auto downbeat = std::find_if(
        pairs.begin(), pairs.end(), [](const WarpPair& pair) { return std::abs(pair.seconds - 0.5) < 1e-9; });
    ASSERT_NE(downbeat, pairs.end());
    EXPECT_EQ(downbeat->beat, 3.0);
}

TEST(WarpPairs, WithoutPickupBeatOneStaysAtTheClipStart)
{
    // Here the first beat is the downbeat and the trim ends right on it, so it falls at 0 s and no
    // bar has to be added.
    const Pairs pairs = warp_pairs({beats_from(0.02, 2.02), 0.02, 0.02}, "silence", 120.0);

    expect_near_pairs(pairs, {{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}, {1.5, 3.0}, {2.0, 4.0}});
    expect_playable(clip_warp_markers(3.0, 6.0, pairs, 2.0), 120.0);
}

TEST(WarpPairs, FollowTheConfiguration)
{
    models::ProcessingManifest manifest;
    manifest.beat_times = {0.5, 1.0, 1.5};
    // The manifest's offset acts as the trim: the beat at 0.5 s moves to 0 in downbeat mode.
    manifest.offset_seconds = 0.5;
    config::TavrinPrepConfig config;

    config.align_mode = "downbeat";
    expect_near_pairs(*warp_pairs_for(manifest, config, 120.0), {{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}});
    config.align_downbeat = false; // no alignment: the untrimmed beats
    expect_near_pairs(*warp_pairs_for(manifest, config, 120.0), {{0.5, 1.0}, {1.0, 2.0}, {1.5, 3.0}});
    config.per_beat_warp_markers = false;
    // No result at all, as opposed to an empty list. The same goes for a manifest without beats,
    // even with the markers switched on again.
    EXPECT_FALSE(warp_pairs_for(manifest, config, 120.0));
    config.per_beat_warp_markers = true;
    manifest.beat_times.clear();
    EXPECT_FALSE(warp_pairs_for(manifest, config, 120.0));
}

TEST(ClipWarpMarkers, Shapes)
{
    struct Case
    {
        const char* name;
        double duration;
        double end_beats;
        Pairs pairs;
        Pairs expected;
    };
    // The slower last beat covers 1 beat in 1 s, so the end at 2.0 s gets 2 + 0.5 = 2.5 and not
    // the nominal 4. A pair 0.5 ms past the end is kept and takes the place of an end marker. A
    // first beat 0 at 0.3 s would put the start at -0.6, so no start marker is added. Where pairs
    // go back, 0.5 s appears twice and beat 1.0 twice; the first of each stays.
    const std::vector<Case> cases = {
        {"without pairs the clip runs from start to end", 10.0, 20.0, {}, {{0.0, 0.0}, {10.0, 20.0}}},
        {"a lone pair is not enough", 10.0, 20.0, {{1.0, 2.0}}, {{0.0, 0.0}, {10.0, 20.0}}},
        {"the end continues the slope of the last two pairs",
         2.0,
         4.0,
         {{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}},
         {{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}, {2.0, 4.0}}},
        {"the end follows a slower last beat",
         2.0,
         4.0,
         {{0.0, 0.0}, {0.5, 1.0}, {1.5, 2.0}},
         {{0.0, 0.0}, {0.5, 1.0}, {1.5, 2.0}, {2.0, 2.5}}},
        {"pairs outside the clip are left out",
         1.0,
         2.0,
         {{0.0, 0.0}, {0.5, 1.0}, {1.0005, 2.0}, {1.5, 3.0}},
         {{0.0, 0.0}, {0.5, 1.0}, {1.0005, 2.0}}},
        {"a first beat after the start gets a start marker on the song's tempo",
         1.0,
         2.0,
         {{0.25, 0.5}, {0.75, 1.5}},
         {{0.0, 0.0}, {0.25, 0.5}, {0.75, 1.5}, {1.0, 2.0}}},
        {"no start marker below beat 0",
         1.0,
         2.0,
         {{0.3, 0.0}, {0.8, 1.0}},
         {{0.3, 0.0}, {0.8, 1.0}, {1.0, 1.4}}},
        {"pairs that go back are dropped",
         1.0,
         2.0,
         {{0.0, 0.0}, {0.023, -1.0}, {0.5, 1.0}, {0.5, 1.2}, {0.7, 1.0}},
         {{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}}},
        {"the end marker still rises after the last pair",
         1.0,
         2.0,
         {{0.0, 0.0}, {0.9999, 0.0}},
         {{0.0, 0.0}, {1.0, 2.0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // In the last case the second pair does not rise above beat 0 and is dropped. The
        // remaining pair gives no slope, so the end marker takes the clip's own end, beat 2.
        expect_near_pairs(clip_warp_markers(c.duration, c.end_beats, c.pairs, 2.0), c.expected);
    }
}

} // namespace
} // namespace ferrow::als
