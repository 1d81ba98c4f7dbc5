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
        EXPECT_EQ(audio_level(grid.onsets, grid.beats, c.bpm), c.level) << c.name;
    }
    EXPECT_EQ(beat_parity_balance(std::vector<float>(100, 0.0f), std::vector<std::size_t>{10, 30, 50, 70}),
              1.0);
    EXPECT_EQ(beat_parity_balance(grid_of({1.0f, 0.1f}, 3).onsets, std::vector<std::size_t>{10, 30, 50}),
              1.0);
}

} // namespace
} // namespace ferrow::bpm_detection
