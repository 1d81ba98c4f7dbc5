// The metrical level of a tracked grid: the composer's tempo, else the accents of its beats.
#include "analysis/tempo_level.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ferrow::bpm_detection
{
namespace
{
TEST(ComposerLevel, TakesTheLevelOfTheMidiTempoWithinOnePercent)
{
    struct Case
    {
        double audio_bpm;
        double composer_bpm;
        std::optional<double> level;
    };
    const std::vector<Case> cases{
        {144.0, 72.0, 0.5},           {72.0, 144.0, 2.0},          {120.0, 120.0, 1.0}, {120.0, 121.1, 1.0},
        {120.0, 122.0, std::nullopt}, {90.0, 135.0, std::nullopt}, {168.0, 84.5, 0.5},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(composer_level(c.audio_bpm, c.composer_bpm), c.level)
            << c.audio_bpm << " vs " << c.composer_bpm;
    }
}

// The MIDI tempo of 6/8 counts quarter notes; its felt beat is two thirds of it.
TEST(ComposerBeatLevel, TakesTheAudioToTheFeltBeat)
{
    struct Case
    {
        double audio_bpm;
        double composer_bpm;
        bool compound;
        std::optional<double> level;
    };
    const std::vector<Case> cases{
        {120.0, 120.0, false, 1.0},    {90.0, 135.0, false, std::nullopt},
        {144.0, 72.0, false, 0.5},     {56.0, 84.0, true, 1.0},
        {84.0, 84.0, true, 2.0 / 3.0}, {168.0, 84.0, true, 1.0 / 3.0},
        {112.0, 84.0, true, 0.5},      {28.0, 84.0, true, 2.0},
        {56.4, 84.0, true, 1.0},       {70.0, 84.0, true, std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto level = composer_beat_level(c.audio_bpm, c.composer_bpm, c.compound);
        ASSERT_EQ(level.has_value(), c.level.has_value()) << c.audio_bpm << " vs " << c.composer_bpm;
        if (level)
        {
            EXPECT_NEAR(*level, *c.level, 1e-12) << c.audio_bpm << " vs " << c.composer_bpm;
        }
    }
}

// An envelope of eighths 20 frames apart, the bar's pattern of strengths repeating, and grids
// tracked on it every `eighths_per_beat` eighths (or `frames`) from the first.
struct Eighths
{
    std::vector<float> onsets;
    std::vector<std::size_t> grid(int eighths_per_beat) const
    {
        return grid_every(static_cast<std::size_t>(20 * eighths_per_beat));
    }
    std::vector<std::size_t> grid_every(std::size_t frames) const
    {
        std::vector<std::size_t> beats;
        for (std::size_t frame = 20; frame + 20 < onsets.size(); frame += frames)
        {
            beats.push_back(frame);
        }
        return beats;
    }
};

enum class Feel
{
    STRAIGHT,
    SWUNG,      // every other eighth a sixth of a two-eighth beat late
    SIXTEENTHS, // a softer hit halfway between the eighths
};

Eighths eighths_of(const std::vector<float>& bar, int bars, Feel feel = Feel::STRAIGHT)
{
    Eighths eighths{std::vector<float>(static_cast<std::size_t>(bars) * bar.size() * 20 + 80, 0.0f)};
    for (std::size_t i = 0; i < static_cast<std::size_t>(bars) * bar.size(); ++i)
    {
        const std::size_t at = 20 + 20 * i + (feel == Feel::SWUNG && i % 2 == 1 ? 7 : 0);
        eighths.onsets[at] = bar[i % bar.size()];
        if (feel == Feel::SIXTEENTHS)
        {
            eighths.onsets[at + 10] = 0.25f;
        }
    }
    return eighths;
}

TEST(TripleFeel, TellsDottedQuarterBeatsFromQuartersAndSwing)
{
    // Kick, hat, hat, snare, hat, hat: a bar of 6/8; kick, hat, snare, hat (and again): 4/4.
    const std::vector<float> six_eight{1.0f, 0.3f, 0.3f, 0.9f, 0.3f, 0.3f};
    const std::vector<float> four_four{1.0f, 0.3f, 0.9f, 0.3f, 1.0f, 0.3f, 0.9f, 0.3f};
    struct Case
    {
        const char* name;
        Eighths music;
        int tracked_eighths;
        bool divided_in_three;
        bool two_thirds;
    };
    const std::vector<Case> cases{
        {"6/8 in dotted quarters", eighths_of(six_eight, 8), 3, true, false},
        {"6/8 in quarters", eighths_of(six_eight, 8), 2, false, true},
        // Sixteenths sound halfway through a dotted quarter, but not at its quarters.
        {"6/8 with sixteenths in dotted quarters", eighths_of(six_eight, 8, Feel::SIXTEENTHS), 3, true,
         false},
        {"6/8 with sixteenths in quarters", eighths_of(six_eight, 8, Feel::SIXTEENTHS), 2, false, true},
        {"4/4 in quarters", eighths_of(four_four, 6), 2, false, false},
        {"4/4 with sixteenths in quarters", eighths_of(four_four, 6, Feel::SIXTEENTHS), 2, false, false},
        // Three eighths of 4/4 as a beat: its thirds carry the kicks and snares as often.
        {"4/4 in dotted quarters", eighths_of(four_four, 6), 3, true, false},
        {"swung eighths", eighths_of(four_four, 6, Feel::SWUNG), 2, false, false},
        {"even eighths", eighths_of({1.0f}, 48), 2, false, false},
    };
    for (const auto& c : cases)
    {
        const auto tracked = c.music.grid(c.tracked_eighths);
        EXPECT_EQ(divided_in_three(c.music.onsets, tracked), c.divided_in_three) << c.name;
        const auto slower = c.music.grid(c.tracked_eighths * 3 / 2);
        EXPECT_EQ(slower_is_the_beat(c.music.onsets, tracked, slower), c.two_thirds) << c.name;
    }
    EXPECT_FALSE(divided_in_three(std::vector<float>(200, 0.0f), std::vector<std::size_t>{20, 80, 140}));
}

// Over a grid of eighths (20 frames) of 6/8 the dotted quarters (60 frames) are the beat, whichever
// place they have among the candidates; on real sixteenths the dotted eighths (30 frames) pass too,
// and the dotted quarters stand out more (the 6/8 song with sixteenths of the grid test).
TEST(TripleFeel, TheClearestSlowerGridIsTheCompoundBeat)
{
    const std::vector<float> six_eight{1.0f, 0.3f, 0.3f, 0.9f, 0.3f, 0.3f};
    const std::vector<float> four_four{1.0f, 0.3f, 0.9f, 0.3f, 1.0f, 0.3f, 0.9f, 0.3f};
    struct Case
    {
        const char* name;
        Eighths music;
        std::vector<std::size_t> candidate_frames;
        std::optional<std::size_t> chosen;
    };
    const std::vector<Case> cases{
        {"6/8 in eighths", eighths_of(six_eight, 8, Feel::SIXTEENTHS), {30, 60}, 1},
        {"6/8 in eighths, dotted quarters first", eighths_of(six_eight, 8, Feel::SIXTEENTHS), {60, 30}, 0},
        {"4/4 in eighths", eighths_of(four_four, 6, Feel::SIXTEENTHS), {30, 60}, std::nullopt},
        {"no candidates", eighths_of(six_eight, 8, Feel::SIXTEENTHS), {}, std::nullopt},
    };
    for (const auto& c : cases)
    {
        std::vector<std::vector<std::size_t>> grids;
        for (const std::size_t frames : c.candidate_frames)
        {
            grids.push_back(c.music.grid_every(frames));
        }
        const std::vector<std::span<const std::size_t>> candidates(grids.begin(), grids.end());
        EXPECT_EQ(clearest_compound_beat(c.music.onsets, c.music.grid(1), candidates), c.chosen) << c.name;
    }
}

TEST(QuarterNotesOfDotted, FillTheBarsFromBeatOne)
{
    struct Case
    {
        const char* name;
        std::vector<double> dotted;
        std::size_t anchor;
        std::vector<double> quarters;
    };
    const std::vector<Case> cases{
        {"from the first beat", {0.0, 1.5, 3.0, 4.5, 6.0}, 0, {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0}},
        // Beat 1 on the second beat: the quarter before it lies a third into the first beat.
        {"after a pickup beat", {0.0, 1.5, 3.0, 4.5, 6.0}, 1, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}},
        {"uneven beats", {0.0, 1.5, 3.3}, 0, {0.0, 1.0, 2.1, 3.3}},
        {"anchor beyond the grid", {0.0, 1.5}, 2, {}},
        {"one beat", {2.0}, 0, {2.0}},
    };
    for (const auto& c : cases)
    {
        const auto quarters = quarter_notes_of_dotted(c.dotted, c.anchor);
        ASSERT_EQ(quarters.size(), c.quarters.size()) << c.name;
        for (std::size_t i = 0; i < quarters.size(); ++i)
        {
            EXPECT_NEAR(quarters[i], c.quarters[i], 1e-9) << c.name << " " << i;
        }
    }
}

// An envelope with one hit per beat, every 20 frames, each of the strength the pattern gives its
// position in a cycle, and beats tracked on all of them.
struct Grid
{
    std::vector<float> onsets;
    std::vector<std::size_t> beats;
};

Grid grid_of(const std::vector<float>& pattern, int beats)
{
    Grid grid{std::vector<float>(static_cast<std::size_t>(beats) * 20 + 20, 0.0f), {}};
    for (int i = 0; i < beats; ++i)
    {
        const auto frame = static_cast<std::size_t>(i) * 20 + 10;
        grid.onsets[frame] = pattern[static_cast<std::size_t>(i) % pattern.size()];
        grid.beats.push_back(frame);
    }
    return grid;
}

TEST(AudioLevel, HalvesAGridOfEighthsAndKeepsABackbeat)
{
    struct Case
    {
        const char* name;
        std::vector<float> pattern;
        double bpm;
        double level;
    };
    const std::vector<Case> cases{
        // Kick, hat, snare, hat: the eighths of a slow song.
        {"eighths of a slow song", {1.0f, 0.3f, 0.9f, 0.3f}, 168.0, 0.5},
        // Kick + hat, snare + hat, hat, snare + hat: beat 3 is weak but beat 1 is not.
        {"backbeat", {1.0f, 0.9f, 0.4f, 0.9f}, 120.0, 1.0},
        {"even beats", {1.0f, 1.0f}, 100.0, 1.0},
        // Above 180 BPM a somewhat weaker offbeat already names the eighths.
        {"fast and somewhat uneven", {1.0f, 0.7f}, 200.0, 0.5},
        {"same, in the tempo range", {1.0f, 0.7f}, 150.0, 1.0},
        // Half of 110 BPM is below 60: only offbeats that nearly vanish halve it.
        {"slow, weak offbeats", {1.0f, 0.4f}, 110.0, 1.0},
        {"slow, vanishing offbeats", {1.0f, 0.1f}, 110.0, 0.5},
    };
    for (const auto& c : cases)
    {
        const auto grid = grid_of(c.pattern, 32);
        EXPECT_EQ(audio_level(grid.onsets, grid.onsets, grid.beats, c.bpm), c.level) << c.name;
    }
    EXPECT_EQ(beat_parity_balance(std::vector<float>(100, 0.0f), std::vector<std::size_t>{10, 30, 50, 70}),
              1.0);
    EXPECT_EQ(beat_parity_balance(grid_of({1.0f, 0.1f}, 3).onsets, std::vector<std::size_t>{10, 30, 50}),
              1.0);
}

// Kick, hat, snare, hat with hats also at the sixteenths between the beats (5 frames either side
// of the middle of each beat interval) of the given strength, or only the first of them.
Grid half_time_with_sixteenths(float hat, bool drop_one)
{
    auto grid = grid_of({1.0f, 0.3f, 0.9f, 0.3f}, 32);
    for (std::size_t i = 0; i + 1 < grid.beats.size(); ++i)
    {
        grid.onsets[grid.beats[i] + 5] = hat;
        grid.onsets[grid.beats[i] + 15] = drop_one ? 0.0f : hat;
    }
    return grid;
}

TEST(AudioLevel, KeepsAHalfTimeGrooveWhoseBeatsAreDividedInFour)
{
    struct Case
    {
        const char* name;
        float hat;
        bool drop_one;
        double share_at_least;
        double level;
    };
    const std::vector<Case> cases{
        {"sixteenth hats: the tapped beat", 0.3f, false, 0.3, 1.0},
        {"no sixteenths: eighths of a slow song", 0.0f, false, 0.0, 0.5},
        // A dotted feel: one sixteenth after each beat splits it unevenly, not in four.
        {"only the first sixteenth of each beat", 0.3f, true, 0.0, 0.5},
        {"ghost notes far below the beats", 0.05f, false, 0.0, 0.5},
    };
    for (const auto& c : cases)
    {
        const auto grid = half_time_with_sixteenths(c.hat, c.drop_one);
        EXPECT_GE(sixteenth_share(grid.onsets, grid.beats), c.share_at_least) << c.name;
        EXPECT_EQ(audio_level(grid.onsets, std::vector<float>(grid.onsets.size(), 0.0f), grid.beats, 140.0),
                  c.level)
            << c.name;
    }
    EXPECT_EQ(sixteenth_share(std::vector<float>(100, 0.0f), std::vector<std::size_t>{10, 30, 50, 70}), 0.0);
}

std::vector<double> cycles_of(const std::vector<double>& pattern, int cycles)
{
    std::vector<double> values;
    for (int i = 0; i < cycles; ++i)
    {
        values.insert(values.end(), pattern.begin(), pattern.end());
    }
    return values;
}

TEST(RepeatsOnlyAfterEight, FindsBarsOfFourCountedInEighths)
{
    struct Case
    {
        const char* name;
        std::vector<double> per_beat;
        bool eighths;
    };
    const std::vector<Case> cases{
        // Boom-bap kicks on 1, the "and" of 2 and the "and" of 3, snares on 2 and 4, in eighths.
        {"boom-bap in eighths", cycles_of({1.0, 0.0, 0.5, 1.0, 0.0, 1.0, 0.5, 0.0}, 4), true},
        {"bar of four", cycles_of({1.0, 0.0, 0.5, 0.0}, 8), false},
        // Two bars that differ in one kick still repeat after four beats.
        {"two-bar loop", cycles_of({1.0, 0.1, 0.8, 0.1, 1.0, 0.1, 0.8, 0.6}, 4), false},
        {"waltz", cycles_of({1.0, 0.0, 0.0}, 11), false},
        {"too short", cycles_of({1.0, 0.0, 0.5, 1.0, 0.0, 1.0, 0.5, 0.0}, 1), false},
        {"constant", std::vector<double>(32, 1.0), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(repeats_only_after_eight(c.per_beat), c.eighths) << c.name;
    }
    EXPECT_NEAR(lag_correlation(cycles_of({1.0, 0.0}, 8), 2), 1.0, 1e-12);
    EXPECT_NEAR(lag_correlation(cycles_of({1.0, 0.0}, 8), 1), -1.0, 1e-12);
}

TEST(RepeatsOnlyAfterSix, FindsBarsOfThreeCountedInEighths)
{
    struct Case
    {
        const char* name;
        std::vector<double> per_beat;
        bool eighths;
    };
    const std::vector<Case> cases{
        // Kicks on 1 and the "and" of 2 of a waltz, counted in eighths.
        {"waltz kicks on 1 and the and of 2", cycles_of({1.0, 0.0, 0.0, 0.6, 0.2, 0.0}, 6), true},
        {"waltz", cycles_of({1.0, 0.0, 0.0}, 12), false},
        {"bar of two", cycles_of({1.0, 0.0}, 18), false},
        {"bar of four in eighths", cycles_of({1.0, 0.0, 0.5, 1.0, 0.0, 1.0, 0.5, 0.0}, 4), false},
        {"too short", cycles_of({1.0, 0.0, 0.0, 0.6, 0.2, 0.0}, 2), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(repeats_only_after_six(c.per_beat), c.eighths) << c.name;
    }
}

TEST(AudioLevel, KicksRepeatingOnlyAfterEightBeatsHalveAboveOneHundredTwenty)
{
    // Onsets alike on both parities (busy hats), kicks of a boom-bap counted in eighths.
    const auto hats = grid_of({1.0f}, 32);
    std::vector<float> kicks(hats.onsets.size(), 0.0f);
    const std::vector<float> boom_bap{1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f};
    for (std::size_t i = 0; i < hats.beats.size(); ++i)
    {
        kicks[hats.beats[i]] = boom_bap[i % boom_bap.size()];
    }
    EXPECT_EQ(audio_level(hats.onsets, kicks, hats.beats, 144.0), 0.5);
    EXPECT_EQ(audio_level(hats.onsets, kicks, hats.beats, 110.0), 1.0);
}

TEST(AudioLevel, AWaltzCountedInEighthsHalves)
{
    const auto hats = grid_of({1.0f}, 36);
    std::vector<float> kicks(hats.onsets.size(), 0.0f);
    const std::vector<float> waltz{1.0f, 0.0f, 0.0f, 0.6f, 0.2f, 0.0f};
    for (std::size_t i = 0; i < hats.beats.size(); ++i)
    {
        kicks[hats.beats[i]] = waltz[i % waltz.size()];
    }
    EXPECT_EQ(audio_level(hats.onsets, kicks, hats.beats, 168.0), 0.5);
    EXPECT_EQ(audio_level(hats.onsets, kicks, hats.beats, 110.0), 1.0);
}

} // namespace
} // namespace ferrow::bpm_detection
