#include "analysis/beat_grid_repair.hpp"

#include <gtest/gtest.h>

namespace ferrow::bpm_detection
{
namespace
{
TEST(OffbeatKickRatio, KicksBetweenTheBeatsMeanABackbeatLock)
{
    std::vector<float> energy(100, 0.0f);
    for (std::size_t frame = 0; frame < energy.size(); frame += 10)
    {
        energy[frame] = 1.0f; // kicks every 10 frames
    }
    EXPECT_DOUBLE_EQ(offbeat_kick_ratio(energy, std::vector<std::size_t>{0, 10, 20, 30}), 0.0);
    energy[5] = 0.5f;
    energy[15] = 0.5f;
    EXPECT_DOUBLE_EQ(offbeat_kick_ratio(energy, std::vector<std::size_t>{0, 10, 20}), 0.5);
    // Beats tracked on the snares halfway between the kicks.
    std::vector<float> snares_on_beats(100, 0.01f);
    for (std::size_t frame = 0; frame < 100; frame += 10)
    {
        snares_on_beats[frame] = 1.0f;
    }
    EXPECT_NEAR(offbeat_kick_ratio(snares_on_beats, std::vector<std::size_t>{5, 15, 25, 35}), 100.0, 1e-3);
    EXPECT_DOUBLE_EQ(offbeat_kick_ratio(energy, std::vector<std::size_t>{40}), 0.0);
    EXPECT_DOUBLE_EQ(offbeat_kick_ratio(energy, std::vector<std::size_t>{200, 300}), 0.0);
}

TEST(ExtendToSoundStart, RestoresBeatsDroppedAtTheStartOfTheSound)
{
    const std::vector<std::size_t> beats{44, 87, 130};
    // A song that starts at once: the lone first kick comes back.
    EXPECT_EQ(extend_to_sound_start(beats, 43.07, 0.0), (std::vector<std::size_t>{1, 44, 87, 130}));
    // Sound starting a little after the grid point still counts; half a beat later does not.
    EXPECT_EQ(extend_to_sound_start(beats, 43.0, 8.0), (std::vector<std::size_t>{1, 44, 87, 130}));
    EXPECT_EQ(extend_to_sound_start(beats, 43.0, 22.0), beats);
    // At most three beats, never into the silence before the sound.
    EXPECT_EQ(extend_to_sound_start(std::vector<std::size_t>{400, 443}, 43.0, 0.0),
              (std::vector<std::size_t>{271, 314, 357, 400, 443}));
    EXPECT_TRUE(extend_to_sound_start({}, 43.0, 0.0).empty());
}

TEST(DropInventedEdgeBeats, KeepsOnlyEdgeBeatsThatTheMusicHolds)
{
    struct Case
    {
        const char* name;
        std::vector<std::size_t> extra_hits; // besides the groove's hits every 40 frames from frame 80
        std::vector<std::size_t> beats;
        std::vector<std::size_t> kept;
    };
    const std::vector<std::size_t> heard{80, 120, 160, 200, 240, 280, 320, 360};
    const std::vector<Case> cases{
        {"nothing to drop", {}, heard, heard},
        // A sound that rises out of the lead-in at 0 s, two periods before the groove.
        {"rise at 0 off the grid", {0}, {0, 80, 120, 160, 200, 240, 280, 320, 360}, heard},
        // Beats stepped back into a quiet intro carry no onset.
        {"silent beats on the grid", {}, {0, 40, 80, 120, 160, 200, 240, 280, 320, 360}, heard},
        // A lone hit one period before the groove is music.
        {"hit on the grid", {40}, {40, 80, 120, 160}, {40, 80, 120, 160}},
        {"trailing silent beat", {}, {80, 120, 160, 200, 240, 280, 320, 360, 399}, heard},
        {"too few to judge", {0}, {0, 80}, {0, 80}},
    };
    for (const auto& c : cases)
    {
        std::vector<float> onsets(400, 0.01f);
        for (std::size_t frame = 80; frame < onsets.size(); frame += 40)
        {
            onsets[frame] = 1.0f;
        }
        for (const std::size_t frame : c.extra_hits)
        {
            onsets[frame] = 1.0f;
        }
        EXPECT_EQ(drop_invented_edge_beats(c.beats, 40.0, onsets), c.kept) << c.name;
    }
}

} // namespace
} // namespace ferrow::bpm_detection
