/*
 * Checks how note times are pulled onto a tempo grid, first for single times and then for whole
 * MIDI files. The fixture writes a one-instrument song into a temporary folder and runs the
 * requantizer on it at 120 BPM, where a sixteenth lasts 0.125 s. Results are judged by the
 * returned shift statistics and, where changes are applied, by reading the written file back. The
 * last test goes through the feature's own entry point, which takes mode and folders from the
 * config and reports errors as warnings.
 */
#include "fixtures/temp_dir.hpp"
#include "midi_features/requantize_midi.hpp"
#include "models/model_json.hpp"
#include "support/midi_song_fixture.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace ferrow::features
{
namespace
{

using midi::test::instrument;
using midi::test::song;

TEST(SnapToGrid, SnapsToTheNearestStepOrSwingsOddSteps)
{
    struct Case
    {
        std::string mode;
        double seconds;
        double step;
        double snapped;
    };
    const std::vector<Case> cases{
        {"strict", 0.26, 0.125, 0.25},      {"light", 0.19, 0.125, 0.25},
        {"strict", 0.1875, 0.125, 0.25}, // tie: even
        {"strict", 0.0625, 0.125, 0.0},     {"swing", 0.13, 0.125, 0.16625},
        {"swing", 0.26, 0.125, 0.25},       {"swing", 0.40, 0.125, 0.41625},
        {"triplet", 0.2, 1.0 / 6, 1.0 / 6},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(snap_to_grid(c.seconds, c.step, c.mode), c.snapped, 1e-12) << c.mode << " " << c.seconds;
}

class RequantizeMidi : public ::testing::Test
{
protected:
    std::filesystem::path write(std::vector<midi::Note> notes, bool is_drum = false)
    {
        return midi::test::write_song(dir.path(), "midi_bass.cleaned.mid",
                                      song({instrument("Bass", notes, is_drum)}));
    }

    models::RequantizeResult requantize(const std::filesystem::path& input, const std::string& mode,
                                        bool apply)
    {
        return requantize_midi(input, output, 120.0, mode, config, apply);
    }

    fixtures::TempDir dir;
    // Built from dir, so both this and output must stay declared after it.
    config::TavrinPrepConfig config = midi::test::config_for(dir.path());
    std::filesystem::path output = dir.path() / "out";
};

TEST_F(RequantizeMidi, CountsEveryNoteInStrictModeButOnlyLargeShiftsInLightMode)
{
    const std::filesystem::path input = write({{40, 90, 0.26, 0.5}, {40, 90, 1.0, 1.5}});
    const models::RequantizeResult strict = requantize(input, "strict", false);
    EXPECT_EQ(strict.input_path, input);
    EXPECT_EQ(strict.mode, "strict");
    EXPECT_EQ(strict.notes_moved, 2);
    EXPECT_DOUBLE_EQ(strict.max_shift_ms, 10.0);
    // Strict mode averages over both notes, (10 + 0) / 2, although the second one already sat on
    // the grid.
    EXPECT_DOUBLE_EQ(strict.avg_shift_ms, 5.0);
    EXPECT_FALSE(strict.output_path);

    const models::RequantizeResult light = requantize(input, "light", false);
    // A 10 ms shift is too small for light mode, and the average over no moved notes is 0 rather
    // than a division by zero.
    EXPECT_EQ(light.notes_moved, 0);
    EXPECT_DOUBLE_EQ(light.max_shift_ms, 0.0);
    EXPECT_DOUBLE_EQ(light.avg_shift_ms, 0.0);
}

TEST_F(RequantizeMidi, MovesNotesWhenApplyingAndGivesCollapsedNotesOneStep)
{
    const std::filesystem::path input = write({{40, 90, 0.16, 0.5},   // 35 ms early: moves in light mode
                                               {41, 90, 0.26, 0.5},   // 10 ms: stays in light mode
                                               {36, 90, 1.26, 1.30}}, // collapses onto 1.25 s
                                              true);
    const models::RequantizeResult light = requantize(input, "light", true);
    EXPECT_EQ(light.notes_moved, 2);
    EXPECT_DOUBLE_EQ(light.max_shift_ms, 75.0); // the collapsed note's end moves 1.30 -> 1.375
    // A note's shift is the larger of its start and end shifts, and the note that stays is left
    // out: (35 + 75) / 2 = 55.
    EXPECT_DOUBLE_EQ(light.avg_shift_ms, 55.0);
    ASSERT_TRUE(light.output_path);
    EXPECT_EQ(*light.output_path, output / "midi_bass.cleaned.requantized.mid");
    const std::vector<midi::Note> notes = midi::read_midi_file(*light.output_path).instruments.at(0).notes;
    EXPECT_NEAR(notes.at(0).start, 0.125, 1e-9);
    EXPECT_NEAR(notes.at(1).start, 0.26, 1e-9);
    EXPECT_NEAR(notes.at(2).start, 1.25, 1e-9);
    EXPECT_NEAR(notes.at(2).end, 1.375, 1e-9);
}

TEST_F(RequantizeMidi, UsesTripletStepsAndTreatsUnknownModesLikeLight)
{
    const std::filesystem::path input = write({{40, 90, 0.2, 0.5}});
    const models::RequantizeResult triplet = requantize(input, "triplet", true);
    const midi::Note moved = midi::read_midi_file(*triplet.output_path).instruments.at(0).notes.at(0);
    // A triplet step is a third of the 0.5 s beat. The file stores whole ticks, which a third of a
    // beat need not hit, hence the wider tolerance.
    EXPECT_NEAR(moved.start, 1.0 / 6, 1e-3);
    EXPECT_NEAR(moved.end, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(triplet.max_shift_ms, 33.33);

    const models::RequantizeResult unknown = requantize(input, "loose", false);
    EXPECT_EQ(unknown.mode, "loose");
    EXPECT_EQ(unknown.notes_moved, 1); // 0.2 s moves 50 ms to 0.25 s
    EXPECT_DOUBLE_EQ(unknown.max_shift_ms, 50.0);
}

TEST_F(RequantizeMidi, RunWritesItsReportAndTurnsFailuresIntoWarnings)
{
    const std::filesystem::path input = write({{40, 90, 0.26, 0.5}});
    config.requantize_mode = "strict";
    const auto [result, invocation] = run_requantize_midi(input, 120.0, config, true);
    const std::filesystem::path report = config.reports_dir() / "requantize.json";
    EXPECT_EQ(invocation.feature, "requantize_midi");
    EXPECT_EQ(invocation.mode, "apply");
    EXPECT_EQ(invocation.output_files, (std::vector<std::filesystem::path>{
                                           report, config.midi_dir() / "midi_bass.cleaned.requantized.mid"}));
    EXPECT_EQ(invocation.recommendation,
              "Mode: strict, 1 notes would move, max shift: 10.0ms, avg shift: 10.0ms");
    EXPECT_EQ(models::Json::parse(std::ifstream(report)), models::to_json(result));

    config.requantize_mode = "swing";
    // A zero tempo gives no usable step, so the run returns a result with no moved notes that
    // still names the mode, and the error text goes into the warnings.
    const auto [failed, warning] = run_requantize_midi(input, 0.0, config, false);
    EXPECT_EQ(failed.mode, "swing");
    EXPECT_EQ(failed.notes_moved, 0);
    EXPECT_EQ(warning.mode, "report");
    EXPECT_EQ(warning.warnings,
              std::vector<std::string>{"requantize-midi failed: Cannot requantize at a tempo of 0 BPM"});
    const auto [missing, unreadable] = run_requantize_midi(dir.path() / "none.mid", 120.0, config, false);
    ASSERT_EQ(unreadable.warnings.size(), 1u);
    EXPECT_TRUE(unreadable.warnings[0].starts_with("requantize-midi failed: Could not open MIDI file"));
}

} // namespace
} // namespace ferrow::features
