#include "fixtures/temp_dir.hpp"
#include "midi/midi_reader.hpp"
#include "support/smf_fixture.hpp"

#include <cmath>

namespace ferrow::midi
{
namespace
{

using test::concat;
using test::end_of_track;
using test::expect_midi_error;
using test::smf;

// At 96 ticks per quarter and the default 120 BPM one tick lasts 0.5 / 96 seconds.
constexpr double tick96 = 0.5 / 96;

TEST(MidiReader, ReadsRunningStatusAndVelocityZeroNoteOffs)
{
    // Deltas add up across both notes: C4 ends at 0x60 = 96, and E4 ends 0x30 = 48 ticks later at
    // 144. The velocity-0 events also use running status, so all four note events share the single
    // 0x90.
    const Bytes events = concat({{0x00, 0x90, 0x3C, 0x64, // C4 on
                                  0x00, 0x40, 0x50,       // E4 on, running status
                                  0x60, 0x3C, 0x00,       // C4 off as velocity 0
                                  0x30, 0x40, 0x00},      // E4 off
                                 end_of_track});
    const MidiFile file = read_midi(smf(0, 96, {events}));
    EXPECT_EQ(file.resolution, 96);
    ASSERT_EQ(file.instruments.size(), 1u);
    const std::vector<Note>& notes = file.instruments[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].pitch, 60);
    EXPECT_EQ(notes[0].velocity, 100);
    EXPECT_DOUBLE_EQ(notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ(notes[0].end, 96 * tick96);
    EXPECT_EQ(notes[1].pitch, 64);
    EXPECT_EQ(notes[1].velocity, 80);
    EXPECT_DOUBLE_EQ(notes[1].end, 144 * tick96);
}

TEST(MidiReader, AppliesTempoChangesFromAnyTrackToTheWholeFile)
{
    const Bytes notes =
        concat({{0x00, 0x90, 0x3C, 0x64, 0x81, 0x40, 0x80, 0x3C, 0x00}, end_of_track});     // off at 192
    const Bytes tempo = concat({{0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, end_of_track}); // 60 BPM at 96
    // Format 2 tracks are handled like format 1 here: the tempo in the second track must still
    // time the notes in the first.
    for (const std::uint16_t format : std::initializer_list<std::uint16_t>{1, 2})
    {
        const MidiFile file = read_midi(smf(format, 96, {notes, tempo}));
        // Only the tempo stored in the file is listed. The default 120 BPM that holds before tick
        // 96 does not appear as a change.
        ASSERT_EQ(file.tempo_changes.size(), 1u);
        EXPECT_EQ(file.tempo_changes[0].tick, 96);
        EXPECT_DOUBLE_EQ(file.tempo_changes[0].bpm(), 60.0);
        ASSERT_EQ(file.instruments.size(), 1u);
        // The note spans the tempo change: 96 ticks at 120 BPM take 0.5 s, and the other 96 at 60
        // BPM take 1.0 s. The delta 0x81 0x40 is 1 * 128 + 64 = 192.
        EXPECT_DOUBLE_EQ(file.instruments[0].notes[0].end, 0.5 + 1.0);
    }
}

TEST(MidiReader, FormsInstrumentsPerTrackChannelAndProgramInOrderOfFirstEvent)
{
    const Bytes first = concat({{0x00, 0xB0, 0x07, 0x64, // channel 1 volume: instrument A
                                 0x00, 0x99, 0x24, 0x64, // channel 10 drum: instrument B
                                 0x00, 0xC0, 0x05,       // program 5 on channel 1
                                 0x00, 0x90, 0x3C, 0x64, // instrument C
                                 0x00, 0xE0, 0x00, 0x60, // pitch bend on C
                                 0x10, 0x89, 0x24, 0x40, 0x00, 0x80, 0x3C, 0x40},
                                end_of_track});
    const Bytes second = concat({{0x00, 0x90, 0x3C, 0x64, 0x10, 0x80, 0x3C, 0x00}, end_of_track});
    const MidiFile file = read_midi(smf(1, 96, {first, second}));
    // Channel 1 gives two instruments in the first track, because the program change separates the
    // volume event from the note. The second track adds its own instrument for channel 1, which
    // makes four with the drums.
    ASSERT_EQ(file.instruments.size(), 4u);
    EXPECT_EQ(file.instruments[0].program, 0);
    EXPECT_EQ(file.instruments[0].control_changes.size(), 1u);
    EXPECT_TRUE(file.instruments[0].notes.empty());
    EXPECT_TRUE(file.instruments[1].is_drum);
    EXPECT_EQ(file.instruments[1].notes.size(), 1u);
    EXPECT_EQ(file.instruments[2].program, 5);
    EXPECT_FALSE(file.instruments[2].is_drum);
    ASSERT_EQ(file.instruments[2].pitch_bends.size(), 1u);
    // A pitch bend stores its low seven bits first and has its centre at 8192. The bytes 0x00 0x60
    // give 96 * 128 - 8192 = 4096, halfway up.
    EXPECT_EQ(file.instruments[2].pitch_bends[0].pitch, 0x60 * 128 - 8192);
    EXPECT_EQ(file.instruments[3].program, 0); // programs do not carry over between tracks
    EXPECT_EQ(file.instruments[3].notes.size(), 1u);
}

TEST(MidiReader, PairsNoteOffsWithTheEarliestOpenNoteAndDropsUnclosedNotes)
{
    const Bytes events = concat({{0x00, 0x90, 0x3C, 0x64,  // 0: first C4
                                  0x30, 0x90, 0x3C, 0x50,  // 48: second C4
                                  0x00, 0x90, 0x40, 0x64,  // 48: E4 never ends
                                  0x30, 0x80, 0x3C, 0x00,  // 96 ends the first
                                  0x30, 0x80, 0x3C, 0x00,  // 144 ends the second
                                  0x00, 0x80, 0x3C, 0x00}, // nothing left to end
                                 end_of_track});
    const MidiFile file = read_midi(smf(0, 96, {events}));
    const std::vector<Note>& notes = file.instruments.at(0).notes;
    ASSERT_EQ(notes.size(), 2u);
    // The velocities show which note-on each note-off was paired with. If the latest open note
    // were closed first, the note ending at tick 96 would have velocity 80 instead of 100.
    EXPECT_EQ(notes[0].velocity, 100);
    EXPECT_DOUBLE_EQ(notes[0].end, 96 * tick96);
    EXPECT_EQ(notes[1].velocity, 80);
    EXPECT_DOUBLE_EQ(notes[1].start, 48 * tick96);
    EXPECT_DOUBLE_EQ(notes[1].end, 144 * tick96);
}

TEST(MidiReader, PairsNotesOnOneTickFirstInFirstOut)
{
    struct Case
    {
        const char* name;
        Bytes events;
        std::vector<std::pair<int, int>> notes; // start and end ticks, in the order the notes began
    };
    const std::vector<Case> cases = {
        {"the next note written before the previous note-off",
         {0x00, 0x90, 0x3C, 0x64, 0x60, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00, 0x60, 0x80, 0x3C, 0x00},
         {{0, 96}, {96, 192}}},
        {"the previous note-off written first",
         {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00},
         {{0, 96}, {96, 192}}},
        {"a note-on and note-off on one tick", {0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00}, {{0, 0}}},
        {"one key begun twice on one tick",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x3C, 0x50, 0x60, 0x80, 0x3C, 0x00, 0x60, 0x80, 0x3C, 0x00},
         {{0, 96}, {0, 192}}},
    };
    for (const Case& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        const MidiFile file = read_midi(smf(0, 96, {concat({test_case.events, end_of_track})}));
        std::vector<std::pair<int, int>> ticks;
        for (const Note& note : file.instruments.at(0).notes)
            ticks.emplace_back(static_cast<int>(std::lround(note.start / tick96)),
                               static_cast<int>(std::lround(note.end / tick96)));
        EXPECT_EQ(ticks, test_case.notes);
    }
}

// Careless writers state a wrong track length; the events and their End of Track tell the truth.
TEST(MidiReader, ReadsEveryEventOfATrackWhoseStatedLengthIsWrong)
{
    const Bytes c4 = concat({{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00}, end_of_track});
    const Bytes e4 = concat({{0x00, 0x90, 0x40, 0x64, 0x60, 0x80, 0x40, 0x00}, end_of_track});
    const Bytes two_tracks = smf(1, 96, {c4, e4});
    constexpr std::size_t first_track = 14;
    const std::size_t second_track = first_track + 8 + c4.size();
    struct Case
    {
        const char* name;
        Bytes file;
        std::vector<std::size_t> misstated;
    };
    const std::vector<Case> cases = {
        {"stated right", two_tracks, {}},
        {"stated short, the next track after its End of Track",
         test::with_stated_length(two_tracks, first_track, 4),
         {1}},
        {"stated long over the next track", test::with_stated_length(two_tracks, first_track, 40), {1}},
        {"the last track stated short", test::with_stated_length(two_tracks, second_track, 2), {2}},
        {"the last track stated past the end of the file",
         test::with_stated_length(two_tracks, second_track, 1000),
         {}},
    };
    for (const Case& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        const MidiFile file = read_midi(test_case.file);
        ASSERT_EQ(file.instruments.size(), 2u);
        for (const Instrument& instrument : file.instruments)
        {
            ASSERT_EQ(instrument.notes.size(), 1u);
            EXPECT_DOUBLE_EQ(instrument.notes[0].end, 96 * tick96);
        }
        EXPECT_EQ(file.instruments[1].notes[0].pitch, 0x40);
        EXPECT_EQ(misstated_tracks(test_case.file), test_case.misstated);
    }
}

TEST(MidiReader, KeepsSignaturesTextsAndTheNamesOfTheSongAndItsInstruments)
{
    const Bytes conductor = concat({{0x00, 0xFF, 0x03, 0x04, 'S',  'o',  'n',  'g',       // track name
                                     0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,      // 6/8
                                     0x00, 0xFF, 0x59, 0x02, 0xFD, 0x01,                  // 3 flats, minor
                                     0x60, 0xFF, 0x06, 0x05, 'V',  'e',  'r',  's',  'e', // marker at 96
                                     0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7},                 // sysex is skipped
                                    end_of_track});
    // Name, note-on, lyric 48 ticks later and note-off after another 48. The note matters to the
    // name check, since "Bass" needs an instrument to belong to.
    const Bytes melody = concat({{0x00, 0xFF, 0x03, 0x04, 'B',  'a', 's', 's',  0x00, 0x90, 0x30,
                                  0x64, 0x30, 0xFF, 0x05, 0x02, 'l', 'a', 0x30, 0x80, 0x30, 0x00},
                                 end_of_track});
    const Bytes unnamed_part = concat({{0x00, 0xFF, 0x03, 0x04, 'N', 'o', 'n', 'e'}, end_of_track});
    const MidiFile file = read_midi(smf(1, 96, {conductor, melody, unnamed_part}));
    ASSERT_EQ(file.time_signatures.size(), 1u);
    EXPECT_EQ(file.time_signatures[0].numerator, 6);
    // The file stores the denominator as a power of two, so the byte 0x03 means 2^3 = 8.
    EXPECT_EQ(file.time_signatures[0].denominator, 8);
    ASSERT_EQ(file.key_signatures.size(), 1u);
    EXPECT_EQ(file.key_signatures[0].sharps, -3);
    EXPECT_TRUE(file.key_signatures[0].minor);
    // Texts from different tracks are merged in order of time: the lyric at tick 48 from the
    // second track comes before the marker at tick 96 from the first. Of the three track names
    // only "Song" is kept as a text event.
    ASSERT_EQ(file.text_events.size(), 3u);
    EXPECT_EQ(file.text_events[0].kind, TextKind::track_name);
    EXPECT_EQ(file.text_events[0].text, "Song");
    EXPECT_EQ(file.text_events[1].kind, TextKind::lyric);
    EXPECT_DOUBLE_EQ(file.text_events[1].time, 48 * tick96);
    EXPECT_EQ(file.text_events[2].kind, TextKind::marker);
    EXPECT_EQ(file.text_events[2].text, "Verse");
    // The track named "None" holds no channel events, so it adds no instrument.
    ASSERT_EQ(file.instruments.size(), 1u);
    EXPECT_EQ(file.instruments[0].name, "Bass");
}

TEST(MidiReader, ReportsAnImpossibleKeySignatureInTheKnownWording)
{
    // The sharps byte is signed, so 0xF7 is -9 and is worded as 9 flats. The reader rejects such a
    // signature outright, while sanitize_key_signatures removes it, so a file of this kind has to
    // be sanitised before it can be read.
    const std::vector<std::pair<Bytes, std::string>> cases{
        {{0x09, 0x00}, "Could not decode key with 9 sharps and mode 0"},
        {{0xF7, 0x01}, "Could not decode key with 9 flats and mode 1"},
        {{0x02, 0x02}, "Could not decode key with 2 sharps and mode 2"},
    };
    for (const auto& [key, message] : cases)
    {
        const Bytes events = concat({{0x00, 0xFF, 0x59, 0x02}, key, end_of_track});
        expect_midi_error([&] { read_midi(smf(0, 96, {events})); }, message);
    }
}

TEST(MidiReader, ToleratesMissingEndOfTrackTrailingBytesAndUnknownChunks)
{
    const Bytes notes{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00};
    // The header announces one track, and the unknown chunk in front of it must be skipped by its
    // stated length without being taken for that track. The three zeros at the end are too short
    // to be a chunk header.
    Bytes file = concat({test::header_chunk(0, 1, 96),
                         {'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2},
                         test::track_chunk(notes),
                         {0, 0, 0}});
    EXPECT_EQ(read_midi(file).instruments.at(0).notes.size(), 1u);

    // The last track states more bytes than the file holds but its events end properly.
    Bytes overlong = smf(0, 96, {concat({notes, end_of_track})});
    // The low byte of the track length. The body is 8 + 4 = 12 bytes, so the length field ends 13
    // bytes before the end of the file.
    overlong[overlong.size() - 13] = 0x40;
    EXPECT_EQ(read_midi(overlong).instruments.at(0).notes.size(), 1u);
}

TEST(MidiReader, RejectsBrokenFilesWithClearErrors)
{
    const Bytes note{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00};
    Bytes truncated = smf(0, 96, {concat({note, end_of_track})});
    // Leaves 6 of the 12 body bytes, so the note-off keeps its delta and status byte but has no
    // data.
    truncated.resize(truncated.size() - 6); // cut inside the note-off
    Bytes cut_between_events = smf(0, 96, {concat({note, end_of_track})});
    // Removes just the end of track. Every event left is whole, so the mismatch with the stated
    // length is what gives the damage away.
    cut_between_events.resize(cut_between_events.size() - 4);
    Bytes long_header = test::header_chunk(0, 1, 96);
    // Makes the header state four bytes of content. The resize to 8 + 4 = 12 keeps the chunk
    // consistent with that length, so it is rejected for being short and not for being cut.
    long_header[7] = 4;
    long_header.resize(12);

    // Each entry breaks one rule and expects a telling part of the message. The division 0xE728
    // has its top bit set, which marks SMPTE timing instead of ticks per quarter. The length 0x9F
    // 0xFF 0xFF 0xFF 0x7F carries 5 + 4 * 7 = 33 significant bits, one too many. The time
    // signature is impossible because its numerator is 0. The final entry has a sound first track,
    // so the message must count tracks from 1 and name the second.
    const std::vector<std::pair<Bytes, std::string>> cases{
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "Not a Standard MIDI File"},
        {{}, "Not a Standard MIDI File"},
        {long_header, "header chunk is shorter than 6 bytes"},
        {smf(3, 96, {}), "Unsupported MIDI file format 3"},
        {smf(1, 0xE728, {}), "SMPTE"},
        {smf(1, 0, {}), "time division of 0"},
        {truncated, "track ends inside an event (track 1)"},
        {cut_between_events, "track 1 is truncated (8 of 12 bytes)"},
        {smf(0, 96, {{0x00, 0x3C, 0x64}}), "running status used before status byte"},
        {smf(0, 96, {{0x00, 0x90, 0x3C, 0x80}}), "data byte 0x80 out of range"},
        {smf(0, 96, {{0x00, 0xF2, 0x01, 0x02}}), "unsupported status byte 0xF2"},
        {smf(0, 96, {{0x00, 0xFF, 0x51, 0x03, 0, 0, 0}}), "tempo of 0"},
        {smf(0, 96, {{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}}),
         "tempo meta event with 2 data bytes instead of 3"},
        {smf(0, 96, {{0x00, 0xFF, 0x58, 0x04, 0x00, 0x02, 0x18, 0x08}}), "impossible time signature"},
        {smf(0, 96, {{0x00, 0xFF, 0x59, 0x01, 0x00}}), "key signature meta event with 1 data bytes"},
        {smf(0, 96, {{0x00, 0xFF, 0x01, 0x9F, 0xFF, 0xFF, 0xFF, 0x7F}}), "exceeds 32 bits"},
        {smf(1, 96, {end_of_track, {0x00, 0x3C}}), "(track 2)"},
    };
    for (const auto& [bytes, message] : cases)
        expect_midi_error([&] { read_midi(bytes); }, message);
}

TEST(MidiReader, ReadsFilesFromDiskAndNamesTheFileOnFailure)
{
    fixtures::TempDir dir;
    // This file is never created in the new folder, and the message must still say which one was
    // asked for.
    expect_midi_error([&] { read_midi_file(dir.path() / "missing.mid"); }, "missing.mid");
    expect_midi_error([&] { read_midi_file(dir.path()); }, "it is a folder");
}

} // namespace
} // namespace ferrow::midi
