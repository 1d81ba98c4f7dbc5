/*
 * Tests the repair of notes that are out of key or overlap the next note of the same pitch. The
 * fixture writes a song to disk, and repair_midi analyses it and, when told to apply, writes a
 * changed copy; otherwise it just reports. run_repair_midi wraps this with a JSON report and a
 * summary, and turns a failure into a warning. The tests run the same input in both modes to
 * separate what is found from what is changed.
 */
#include "fixtures/temp_dir.hpp"
#include "midi/file_bytes.hpp"
#include "midi_features/repair_midi.hpp"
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
using models::Json;

class RepairMidi : public ::testing::Test
{
protected:
    std::filesystem::path write(const midi::MidiFile& file, const std::string& name = "midi_keys.cleaned.mid")
    {
        return midi::test::write_song(dir.path(), name, file);
    }

    // A C major scale with one short F# at 1.5 s, and a drum part that is never judged.
    std::filesystem::path write_melody_with_f_sharp()
    {
        std::vector<midi::Note> notes;
        for (const int pitch : {60, 62, 64, 66, 65, 67, 69, 71, 72})
        {
            // The start comes from the number of notes so far, so the F#, fourth in the list,
            // begins at 1.5 s. Being short, it leaves C major clearly ahead: 4.0 of 4.25 s fit it,
            // against 3.75 s for G major, which has F# but not F.
            const double start = 0.5 * static_cast<double>(notes.size());
            notes.push_back({pitch, 90, start, start + (pitch == 66 ? 0.25 : 0.5)});
        }
        return write(song({instrument("Keys", notes),
                           instrument("Drums", {{61, 90, 0.0, 2.0}, {61, 90, 1.0, 3.0}}, true)}));
    }

    fixtures::TempDir dir;
    config::TavrinPrepConfig config = midi::test::config_for(dir.path());
    std::filesystem::path output = dir.path() / "out";
};

TEST_F(RepairMidi, ReportsOutOfKeyNotesWithoutChangingAnything)
{
    const std::filesystem::path input = write_melody_with_f_sharp();
    const models::MIDIRepairResult result = repair_midi(input, output, config, false);
    EXPECT_EQ(result.input_path, input);
    EXPECT_EQ(result.key_detected, "C major");
    EXPECT_EQ(result.notes_flagged, 1);
    EXPECT_EQ(result.notes_repaired, 0);
    EXPECT_FALSE(result.output_path);
    ASSERT_EQ(result.details.size(), 1u);
    // Comparing the dumped text fixes the order of the fields as well as their values, and shows
    // that no repair field is present in report mode.
    EXPECT_EQ(result.details[0].dump(),
              R"({"instrument":"Keys","pitch":66,"note_name":"F#4","time":1.5,"issue":"out_of_key"})");
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(RepairMidi, MovesOutOfKeyNotesDownToTheNearerScaleToneWhenApplying)
{
    const models::MIDIRepairResult result = repair_midi(write_melody_with_f_sharp(), output, config, true);
    EXPECT_EQ(result.notes_repaired, 1);
    EXPECT_EQ(result.details.at(0)["repaired_to"], "F4");
    ASSERT_TRUE(result.output_path);
    EXPECT_EQ(*result.output_path, output / "midi_keys.cleaned.repaired.mid");
    const midi::MidiFile repaired = midi::read_midi_file(*result.output_path);
    // F# is equally near F and G, and the lower tone, 65, is taken. The drum note at 61 is outside
    // C major as well but is not judged.
    EXPECT_EQ(repaired.instruments.at(0).notes.at(3).pitch, 65);
    EXPECT_EQ(repaired.instruments.at(1).notes.at(0).pitch, 61) << "drums are left alone";
}

TEST_F(RepairMidi, CutsAStackedNoteAtTheStartOfTheNextOfItsPitch)
{
    // The first note runs 0.1 s into the next one at pitch 60 and is cut at 2.0 s. The third
    // overlaps the fourth by 0.5 ms, which is tolerated, so its end stays at 3.0 s. The note at
    // pitch 62 also sounds then, but another pitch does not count as stacked.
    const std::filesystem::path input =
        write(song({instrument("Pad", {{60, 90, 1.0, 2.1}, // overlaps by 0.1 s
                                       {62, 90, 1.0, 2.0},
                                       {60, 90, 2.0, 3.0},
                                       {60, 90, 2.9995, 4.0}})})); // 0.5 ms: fine
    const models::MIDIRepairResult report = repair_midi(input, output, config, false);
    // Overlaps appear in the details but not in notes_flagged, which counts notes out of key. The
    // reported time is the start of the later note, where the cut would be made.
    EXPECT_EQ(report.notes_flagged, 0);
    EXPECT_EQ(report.stacked_chords_fixed, 0);
    ASSERT_EQ(report.details.size(), 1u);
    EXPECT_EQ(report.details[0].dump(),
              R"({"instrument":"Pad","pitch":60,"note_name":"C4","time":2.0,"issue":"stacked_overlap"})");

    const models::MIDIRepairResult applied = repair_midi(input, output, config, true);
    EXPECT_EQ(applied.stacked_chords_fixed, 1);
    const std::vector<midi::Note> notes = midi::read_midi_file(*applied.output_path).instruments.at(0).notes;
    EXPECT_NEAR(notes.at(0).end, 2.0, 1e-9);
    EXPECT_NEAR(notes.at(2).end, 3.0, 1e-9);
}

TEST_F(RepairMidi, KeepsANoteWhoseScaleToneLiesOutsideTheMidiRange)
{
    // D major; the C at pitch 0 would move down to B below the lowest MIDI note.
    const std::filesystem::path input = write(song({instrument("Low", {{62, 90, 0.0, 4.0},
                                                                       {66, 90, 0.0, 4.0},
                                                                       {69, 90, 0.0, 4.0},
                                                                       {73, 90, 0.0, 4.0},
                                                                       {0, 90, 4.0, 4.5}})}));
    // Pitch 0 lies one step from C# at 1 and from B at -1, and the tie goes to the lower one,
    // which MIDI cannot hold. The note stays flagged and unchanged, with repair_skipped giving the
    // reason in place of repaired_to.
    const models::MIDIRepairResult result = repair_midi(input, output, config, true);
    EXPECT_EQ(result.key_detected, "D major");
    EXPECT_EQ(result.notes_flagged, 1);
    EXPECT_EQ(result.notes_repaired, 0);
    EXPECT_FALSE(result.details.at(0).contains("repaired_to"));
    EXPECT_EQ(result.details.at(0)["repair_skipped"], "the nearest scale tone B-2 is outside the MIDI range");
    EXPECT_EQ(midi::read_midi_file(*result.output_path).instruments.at(0).notes.at(4).pitch, 0);
}

TEST_F(RepairMidi, RunWritesItsReportAndTheRepairedFile)
{
    const std::filesystem::path input = write_melody_with_f_sharp();
    const auto [result, invocation] = run_repair_midi(input, config, true);
    const std::filesystem::path report = config.reports_dir() / "midi_repair.json";
    EXPECT_EQ(invocation.feature, "repair_midi");
    EXPECT_EQ(invocation.mode, "apply");
    // The order is part of the check: the report comes first, then the repaired file.
    EXPECT_EQ(invocation.output_files, (std::vector<std::filesystem::path>{
                                           report, config.midi_dir() / "midi_keys.cleaned.repaired.mid"}));
    EXPECT_EQ(invocation.recommendation, "Key: C major, 1 flagged, 1 repaired, 0 stacked fixed");
    EXPECT_TRUE(invocation.warnings.empty());
    EXPECT_EQ(Json::parse(std::ifstream(report)), models::to_json(result));

    config.dry_run = true;
    // The output folder from the first run is removed so that its absence afterwards proves the
    // dry run wrote nothing, not even the report.
    std::filesystem::remove_all(config.resolved_output_dir());
    const auto [dry_result, dry] = run_repair_midi(input, config, false);
    EXPECT_EQ(dry.mode, "report");
    EXPECT_TRUE(dry.output_files.empty());
    EXPECT_EQ(dry.recommendation, "Key: C major, 1 flagged, 0 repaired, 0 stacked fixed");
    EXPECT_FALSE(std::filesystem::exists(config.resolved_output_dir()));
}

TEST_F(RepairMidi, RunTurnsAnUnreadableFileIntoAWarning)
{
    const std::filesystem::path input = dir.path() / "broken.mid";
    // A complete file with one six-byte track whose key signature has 9 sharps. The reader refuses
    // it, and the repair run does not work around the fault.
    midi::write_file_bytes(input,
                           midi::Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0,    0,    0,    1,    0,    96,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 6, 0x00, 0xFF, 0x59, 0x02, 0x09, 0x00});
    const auto [result, invocation] = run_repair_midi(input, config, true);
    // After a failure the result is a default one, so callers must look at the warnings to tell it
    // from a song with nothing to repair.
    EXPECT_EQ(result, models::MIDIRepairResult{});
    EXPECT_EQ(invocation.warnings,
              std::vector<std::string>{
                  "repair-midi failed: Could not decode key with 9 sharps and mode 0 (track 1)"});
    EXPECT_TRUE(invocation.output_files.empty());
    EXPECT_FALSE(invocation.recommendation);
}

} // namespace
} // namespace ferrow::features
