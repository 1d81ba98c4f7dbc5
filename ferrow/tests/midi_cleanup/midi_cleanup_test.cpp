/*
 * Tests the cleanup of a MIDI file, first step by step on songs in memory and then as a whole
 * through files. The step functions change the song in place and return how many notes they
 * removed; cleanup_midi combines them, writes the output and reports the counts. The whole-file
 * tests share a fixture whose input song triggers each kind of removal, so the expected counts can
 * be traced back to single notes. Switches in the fixture's config select alignment, dry run,
 * skipping and forcing.
 */
#include "fixtures/temp_dir.hpp"
#include "midi/file_bytes.hpp"
#include "midi/midi_error.hpp"
#include "midi/smf_walk.hpp"
#include "midi_cleanup/midi_cleanup.hpp"
#include "support/midi_song_fixture.hpp"

#include <gtest/gtest.h>

namespace ferrow::midi_cleanup
{
namespace
{

using midi::Note;
using midi::test::instrument;
using midi::test::song;
using models::StemType;

TEST(CleanedMidiName, UsesTheSongNameForOtherAndFullMix)
{
    // Stems with a part of their own put its lower-case name into the file name; the other two
    // fall back to the song name and so share one output file.
    const std::vector<std::pair<StemType, std::string>> cases{
        {StemType::OTHER, "midi_song.cleaned.mid"},
        {StemType::FULL_MIX, "midi_song.cleaned.mid"},
        {StemType::DRUMS, "midi_drums.cleaned.mid"},
        {StemType::BACKING_VOCALS, "midi_backing_vocals.cleaned.mid"},
    };
    for (const auto& [type, name] : cases)
        EXPECT_EQ(cleaned_midi_name(type), name);
}

TEST(CleanupSteps, RemovesNotesShorterThanTheMinimumButKeepsOneOfExactlyTheMinimum)
{
    // The lengths are 0.0399 s, 0.04 s and zero. A note goes when it is strictly shorter than the
    // minimum, so the second stays and the zero-length one counts as short.
    midi::MidiFile file =
        song({instrument("", {{60, 90, 1.0, 1.0399}, {62, 90, 1.0, 1.04}, {64, 90, 2.0, 2.0}})});
    EXPECT_EQ(remove_short_notes(file, 0.040), 2);
    ASSERT_EQ(file.instruments[0].notes.size(), 1u);
    EXPECT_EQ(file.instruments[0].notes[0].pitch, 62);
}

TEST(CleanupSteps, KeepsTheFirstOfNotesOnTheSameTenthOfAMillisecondPerInstrument)
{
    // Times are compared after rounding to 0.0001 s: 1.00002 and 1.99998 become steps 10000 and
    // 20000, the same as for the first note. Velocity is not compared, so the note with 50 is a
    // duplicate and the first note's 90 survives. Instruments are treated separately, which is why
    // the equal note in "b" stays.
    midi::MidiFile file = song({instrument("a", {{60, 90, 1.0, 2.0},
                                                 {60, 50, 1.00002, 1.99998}, // same steps: duplicate
                                                 {60, 90, 1.0002, 2.0},      // starts a step later
                                                 {61, 90, 1.0, 2.0}}),
                                instrument("b", {{60, 90, 1.0, 2.0}})});
    EXPECT_EQ(remove_duplicate_notes(file), 1);
    EXPECT_EQ(file.instruments[0].notes.size(), 3u);
    EXPECT_EQ(file.instruments[0].notes[0].velocity, 90);
    EXPECT_EQ(file.instruments[1].notes.size(), 1u);
}

TEST(CleanupSteps, ShiftsEverythingEarlierAndDropsWhatEndsBeforeZero)
{
    // With an offset of 2.0 the first note becomes -0.5 to 0.5 and is clipped to start at 0. The
    // second ends exactly at 0 and is dropped, and the third moves to 1.0 to 2.0.
    midi::MidiFile file =
        song({instrument("", {{60, 90, 1.5, 2.5}, {62, 90, 1.0, 2.0}, {64, 90, 3.0, 4.0}})});
    // Events without a length survive if they land at zero or later: the controller at 2.0 is
    // kept, while the one at 1.0 and the bend at 1.99 go. These losses are not part of the
    // returned count, which covers notes. The time signature keeps its time.
    file.instruments[0].control_changes = {{7, 100, 1.0}, {7, 90, 2.0}};
    file.instruments[0].pitch_bends = {{100, 1.99}, {0, 2.5}};
    file.time_signatures = {{3, 4, 1.0}};
    EXPECT_EQ(shift_earlier(file, 2.0), 1);
    const midi::Instrument& shifted = file.instruments[0];
    ASSERT_EQ(shifted.notes.size(), 2u);
    EXPECT_DOUBLE_EQ(shifted.notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ(shifted.notes[0].end, 0.5);
    EXPECT_DOUBLE_EQ(shifted.notes[1].start, 1.0);
    ASSERT_EQ(shifted.control_changes.size(), 1u);
    EXPECT_DOUBLE_EQ(shifted.control_changes[0].time, 0.0);
    ASSERT_EQ(shifted.pitch_bends.size(), 1u);
    EXPECT_DOUBLE_EQ(shifted.pitch_bends[0].time, 0.5);
    EXPECT_DOUBLE_EQ(file.time_signatures[0].time, 1.0);
}

class CleanupMidi : public ::testing::Test
{
protected:
    // A song with an empty instrument, short, duplicate and pre-offset notes, and a tempo change
    // from 120 to 60 BPM at two seconds.
    std::filesystem::path write_input(const std::string& name = "Song.mid", int pitch_offset = 0)
    {
        midi::MidiFile file =
            song({instrument("Bass", {{40 + pitch_offset, 90, 1.5, 2.5}, // shifted to 0..0.5
                                      {41, 90, 1.0, 2.0},                // ends at the offset
                                      {43, 90, 3.0, 3.039},              // too short
                                      {45, 90, 4.0, 5.0},                // kept
                                      {45, 80, 4.0, 5.0}}),              // duplicate
                  instrument("Only short", {{50, 90, 3.0, 3.01}}), instrument("Controls", {})});
        file.instruments[2].control_changes = {{7, 100, 0.5}};
        // Two seconds at 120 BPM are four quarter notes, so tick 4000 falls there at 1000 ticks
        // per quarter note. 1000000 microseconds per quarter note is 60 BPM.
        file.tempo_changes = {{4000, 1000000}};
        file.key_signatures = {{2, false, 1.0}};
        file.text_events = {{midi::TextKind::marker, "Verse", 3.0}};
        return midi::test::write_song(dir.path(), name, file);
    }

    // The members below are initialised from dir.path(), so dir has to be declared before them.
    fixtures::TempDir dir;
    config::TavrinPrepConfig config = midi::test::config_for(dir.path());
    std::filesystem::path output = dir.path() / "processed" / "midi";
    std::filesystem::path song_output = output / "midi_song.cleaned.mid";
};

TEST_F(CleanupMidi, CleansShiftsAndWritesTheFileUnderItsCanonicalName)
{
    const std::filesystem::path input = write_input();
    const models::MIDICleanupResult result =
        cleanup_midi(input, output / "midi_bass.cleaned.mid", 2.0, 123.0, config);

    EXPECT_EQ(result.input_path, input);
    EXPECT_EQ(result.output_path, output / "midi_bass.cleaned.mid");
    // The track removed is "Controls", which had no notes to begin with. "Only short" loses its
    // note in a later step and still counts as kept, so the order of the steps shows in these
    // numbers.
    EXPECT_EQ(result.tracks_removed, 1);
    EXPECT_EQ(result.tracks_kept, 2);
    // Pitches 43 and 50 are too short, the second note at pitch 45 is the duplicate, and pitch 41
    // ends exactly at the offset.
    EXPECT_EQ(result.notes_removed_short, 2);
    EXPECT_EQ(result.notes_removed_duplicate, 1);
    EXPECT_EQ(result.notes_removed_pre_offset, 1);
    EXPECT_EQ(result.notes_quantized, 0);
    EXPECT_DOUBLE_EQ(result.offset_applied, 2.0);
    EXPECT_DOUBLE_EQ(result.tempo_set, 123.0);
    EXPECT_TRUE(result.warnings.empty());

    const midi::Bytes bytes = midi::read_file_bytes(result.output_path);
    // Four chunks are the header, the conductor track and two instruments. Reading them back gives
    // one instrument, because a track without notes or controllers does not return as one.
    EXPECT_EQ(midi::split_chunks(bytes).size(), 4u) << "the instrument that lost its notes is still written";
    const midi::MidiFile cleaned = midi::read_midi(bytes);
    ASSERT_EQ(cleaned.instruments.size(), 1u);
    const std::vector<Note>& notes = cleaned.instruments[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NEAR(notes[0].start, 0.0, 1e-9);
    EXPECT_NEAR(notes[0].end, 0.5, 1e-9);
    EXPECT_NEAR(notes[1].start, 2.0, 1e-9);
    EXPECT_NEAR(notes[1].end, 3.0, 1e-9);
    // The tempo map, key signature and marker stay where they were although the notes moved by 2.0
    // s. The 123 BPM passed in appears in the result but does not replace the 60 BPM change in the
    // file.
    ASSERT_EQ(cleaned.tempo_changes.size(), 1u);
    EXPECT_DOUBLE_EQ(cleaned.tempo_changes[0].bpm(), 60.0);
    EXPECT_NEAR(cleaned.key_signatures.at(0).time, 1.0, 1e-9);
    EXPECT_NEAR(cleaned.text_events.at(0).time, 3.0, 1e-9);
}

TEST_F(CleanupMidi, ShiftsNothingWithoutDownbeatAlignmentOrAPositiveOffset)
{
    const std::filesystem::path input = write_input();
    config.align_downbeat = false;
    const models::MIDICleanupResult unaligned = cleanup_midi(input, song_output, 2.0, 120.0, config);
    EXPECT_EQ(unaligned.output_path, output / "midi_song.cleaned.mid");
    EXPECT_EQ(unaligned.notes_removed_pre_offset, 0);
    EXPECT_DOUBLE_EQ(unaligned.offset_applied, 0.0);
    // The first note read is pitch 41 at 1.0 s, which an applied offset of 2.0 would have dropped.
    EXPECT_NEAR(midi::read_midi_file(unaligned.output_path).instruments.at(0).notes.at(0).start, 1.0, 1e-9);

    config.align_downbeat = true;
    const models::MIDICleanupResult negative = cleanup_midi(input, song_output, -1.0, 120.0, config);
    EXPECT_DOUBLE_EQ(negative.offset_applied, 0.0);
    EXPECT_EQ(negative.notes_removed_pre_offset, 0);
}

TEST_F(CleanupMidi, SkipsAnExistingOutputUnlessForcedAndWritesNothingInADryRun)
{
    const std::filesystem::path input = write_input();
    config.dry_run = true;
    // A dry run still does the cleaning and reports its counts, but does not even create the
    // output folder; that is why the folder is made by hand below.
    const models::MIDICleanupResult dry = cleanup_midi(input, song_output, 0.0, 120.0, config);
    EXPECT_EQ(dry.notes_removed_duplicate, 1);
    EXPECT_FALSE(std::filesystem::exists(output));

    config.dry_run = false;
    config.skip_existing = true;
    std::filesystem::create_directories(output);
    const std::filesystem::path existing = output / "midi_song.cleaned.mid";
    // A plain copy of the input stands in as the earlier result, so comparing bytes shows whether
    // the run left it alone or replaced it.
    std::filesystem::copy_file(input, existing);
    const models::MIDICleanupResult skipped = cleanup_midi(input, song_output, 2.0, 120.0, config);
    EXPECT_EQ(skipped.output_path, existing);
    EXPECT_EQ(skipped.tracks_kept + skipped.tracks_removed + skipped.notes_removed_duplicate, 0);
    EXPECT_DOUBLE_EQ(skipped.tempo_set, 0.0);
    EXPECT_EQ(midi::read_file_bytes(existing), midi::read_file_bytes(input));

    // skip_existing is still set here, so this also shows that force takes precedence over it.
    config.force = true;
    EXPECT_EQ(cleanup_midi(input, song_output, 2.0, 120.0, config).notes_removed_duplicate, 1);
    EXPECT_NE(midi::read_file_bytes(existing), midi::read_file_bytes(input));
}

TEST_F(CleanupMidi, LetsReadErrorsPropagate)
{
    EXPECT_THROW(cleanup_midi(dir.path() / "missing.mid", song_output, 0.0, 120.0, config), midi::MidiError);
    const std::filesystem::path text = dir.path() / "notes.mid";
    midi::write_file_bytes(text, midi::Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    EXPECT_THROW(cleanup_midi(text, song_output, 0.0, 120.0, config), midi::MidiError);
    // The output path must stay empty after a failed read, or a later run with skip_existing would
    // take the leftover for a finished result.
    EXPECT_FALSE(std::filesystem::exists(output / "midi_song.cleaned.mid"));
}

} // namespace
} // namespace ferrow::midi_cleanup
