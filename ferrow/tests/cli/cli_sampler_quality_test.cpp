// The sampler package of generated songs, made by the real ferrow program, held to what the song
// generator knows: loops on the song's bar lines, fills ending on them, one-shots that each hold one
// hit from just before its attack, no clip that is mostly silence and no pad name twice in a bank.
#include "ferrow_program.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "package_reading.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ferrow
{
namespace
{

struct SongCase
{
    const char* name;
    fixtures::SongSpec spec;
};

fixtures::SongSpec song(double bpm, int rate, double leading_silence, bool pickup, bool midi)
{
    fixtures::SongSpec spec;
    spec.bpm = bpm;
    spec.sample_rate = rate;
    spec.leading_silence = leading_silence;
    spec.pickup = pickup;
    spec.write_midi = midi;
    // a section that leaves the keys out, so loops, fills and banks see a change of parts
    spec.sections = {{.bars = 2, .keys = false}, {.bars = 4}, {.bars = 2, .drums = false}};
    spec.bars = 8;
    return spec;
}

fixtures::SongSpec in_three(fixtures::SongSpec spec)
{
    spec.beats_per_bar = 3;
    return spec;
}

class SamplerQuality : public ::testing::TestWithParam<SongCase>
{
};

TEST_P(SamplerQuality, ClipsSitOnTheSongsBarLinesAndHits)
{
    const fixtures::TempDir folder;
    const fixtures::SongFiles written = fixtures::write_song(folder.path() / "song", GetParam().spec);
    const auto run = ferrow({"export-sampler", written.folder.string(), "--process-first"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_output << run.standard_error;

    const fixtures::PackageMeasures m =
        fixtures::measure_song_package(written.folder, GetParam().spec, written.truth);
    ASSERT_GT(m.loops, 0U);
    EXPECT_GE(static_cast<double>(m.loops_on_bar), 0.95 * static_cast<double>(m.loops));
    EXPECT_EQ(m.whole_bar_loops, m.loops_on_bar);
    EXPECT_EQ(m.fills_ending_on_bar, m.fills);
    EXPECT_EQ(m.half_silent_loops_and_fills, 0U);
    EXPECT_EQ(m.duplicate_names, 0U);
    // with MIDI each sound the part plays on its own, or with what it always sounds with (kick, snare,
    // hat); from the audio alone the hits that sound different
    EXPECT_GE(m.drum_one_shots, GetParam().spec.write_midi ? 3U : 2U);
    EXPECT_EQ(m.one_shots_cut_sounding, 0U);
    EXPECT_EQ(m.one_shots_on_attack, m.one_shots);
    EXPECT_EQ(m.one_shots_single_hit, m.one_shots);
    // Seamless wraps: the generated parts rest briefly before every bar line, so the level dips there
    // anyway; the wrap dips like those inner bar lines, not into the silence 5 ms fades would leave.
    EXPECT_GT(m.median_wrap_dip_db, m.median_inner_dip_db - 8.0);
    EXPECT_LT(m.median_faded_wrap_dip_db, m.median_wrap_dip_db - 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SamplerQuality,
    ::testing::Values(SongCase{"silence_before_the_music", song(120.0, 48000, 0.6, false, true)},
                      SongCase{"pickup_beat_44k", song(100.0, 44100, 0.0, true, true)},
                      SongCase{"non_integer_tempo", song(127.96, 48000, 0.3, true, true)},
                      SongCase{"stems_without_midi", song(110.0, 44100, 0.0, false, false)},
                      SongCase{"bars_of_three", in_three(song(120.0, 48000, 0.2, false, true))}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace ferrow
