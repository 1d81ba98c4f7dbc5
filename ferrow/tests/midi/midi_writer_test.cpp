/*
 * Checks the MIDI writer from two sides: exact bytes where the layout matters, and a round trip
 * through the reader where the meaning matters. Songs are built in memory and passed to
 * encode_midi, whose result is compared directly, cut into chunks or decoded again, so a
 * round-trip failure can come from the writer or the reader. The closing tests cover values that
 * must be refused and the step that puts the bytes on disk.
 */
#include "files/output_error.hpp"
#include "fixtures/temp_dir.hpp"
#include "midi/midi_reader.hpp"
#include "midi/midi_writer.hpp"
#include "support/smf_fixture.hpp"

#include <cmath>

namespace ferrow::midi
{
namespace
{

using test::concat;
using test::expect_midi_error;

// Sets just the notes; program, name, drum flag and event lists keep their defaults, which the
// byte test below relies on for its program 0.
Instrument piano(std::vector<Note> notes)
{
    Instrument instrument;
    instrument.notes = std::move(notes);
    return instrument;
}

TEST(MidiWriter, WritesAConductorTrackThenOneTrackPerInstrumentWithMinimalDeltas)
{
    MidiFile file;
    file.resolution = 960;
    Instrument lead = piano({{60, 100, 0.0, 0.5}});
    lead.name = "Lead";
    file.instruments.push_back(lead);

    // At the default 120 BPM the 0.5 s note lasts one quarter note, which is 960 ticks. As a
    // variable-length delta that is 7 * 128 + 64, hence 0x87 0x40. Without file-wide events the
    // conductor track holds nothing but its end marker.
    const Bytes expected = concat({test::header_chunk(1, 2, 960), test::track_chunk(test::end_of_track),
                                   test::track_chunk({0x00, 0xFF, 0x03, 0x04, 'L',  'e', 'a', 'd', // name
                                                      0x00, 0xC0, 0x00,                            // program
                                                      0x00, 0x90, 0x3C, 0x64,                      // on at 0
                                                      0x87, 0x40, 0x80, 0x3C, 0x00, // off at 960
                                                      0x00, 0xFF, 0x2F, 0x00})});
    EXPECT_EQ(encode_midi(file), expected);
}

TEST(MidiWriter, RaisesLowResolutionsByAWholeFactor)
{
    // A resolution below 960 is multiplied by the smallest whole number that reaches it: 7 * 138 =
    // 966, while 1000 stays. The whole factor keeps ticks exact, so tick 3 at resolution 7 becomes
    // 414 and the integer division below has no remainder.
    const std::vector<std::pair<int, int>> cases{{1, 960},   {7, 966},   {96, 960},
                                                 {480, 960}, {960, 960}, {1000, 1000}};
    for (const auto& [resolution, written] : cases)
    {
        MidiFile file;
        file.resolution = resolution;
        file.tempo_changes = {{3, 400000}};
        const MidiFile read = read_midi(encode_midi(file));
        EXPECT_EQ(read.resolution, written);
        EXPECT_EQ(read.tempo_changes.at(0).tick, 3 * written / resolution);
    }
}

TEST(MidiWriter, KeepsTheFileWideEventsAndInstrumentDetails)
{
    MidiFile file;
    file.resolution = 480;
    // Tick 960 at resolution 480 is two quarter notes, or 1.0 s, so the marker at 1.2 s is timed
    // across both tempos.
    file.tempo_changes = {{0, 500000}, {960, 400000}};
    file.time_signatures = {{4, 4, 0.0}, {7, 8, 1.0}};
    file.key_signatures = {{-3, true, 0.0}, {5, false, 1.5}};
    file.text_events = {{TextKind::track_name, "Song", 0.0}, {TextKind::marker, "Chorus", 1.2}};
    Instrument drums = piano({{36, 127, 0.25, 0.5}});
    drums.is_drum = true;
    drums.name = "Drums";
    Instrument bass = piano({{40, 90, 1.0, 2.0}});
    bass.program = 33;
    // The controllers are out of time order on purpose, and the bends use both ends of the signed
    // 14-bit range.
    bass.control_changes = {{64, 127, 1.0}, {7, 80, 0.0}};
    bass.pitch_bends = {{-8192, 1.1}, {8191, 1.2}, {0, 1.3}};
    file.instruments = {drums, bass};

    const MidiFile read = read_midi(encode_midi(file));
    EXPECT_EQ(read.tempo_changes.size(), 2u);
    EXPECT_DOUBLE_EQ(read.tempo_changes[1].bpm(), 150.0);
    ASSERT_EQ(read.time_signatures.size(), 2u);
    EXPECT_EQ(read.time_signatures[1].numerator, 7);
    EXPECT_EQ(read.time_signatures[1].denominator, 8);
    EXPECT_NEAR(read.time_signatures[1].time, 1.0, 1e-9);
    ASSERT_EQ(read.key_signatures.size(), 2u);
    EXPECT_EQ(read.key_signatures[0].sharps, -3);
    EXPECT_TRUE(read.key_signatures[0].minor);
    EXPECT_EQ(read.key_signatures[1].sharps, 5);
    ASSERT_EQ(read.text_events.size(), 2u);
    EXPECT_EQ(read.text_events[0].text, "Song");
    EXPECT_EQ(read.text_events[1].kind, TextKind::marker);
    EXPECT_NEAR(read.text_events[1].time, 1.2, 1e-3);

    ASSERT_EQ(read.instruments.size(), 2u);
    EXPECT_TRUE(read.instruments[0].is_drum);
    EXPECT_EQ(read.instruments[0].name, "Drums");
    const Instrument& read_bass = read.instruments[1];
    EXPECT_EQ(read_bass.program, 33);
    EXPECT_FALSE(read_bass.is_drum);
    ASSERT_EQ(read_bass.control_changes.size(), 2u);
    EXPECT_EQ(read_bass.control_changes[0].number, 7); // ordered by time
    EXPECT_EQ(read_bass.control_changes[1].value, 127);
    ASSERT_EQ(read_bass.pitch_bends.size(), 3u);
    EXPECT_EQ(read_bass.pitch_bends[0].pitch, -8192);
    EXPECT_EQ(read_bass.pitch_bends[1].pitch, 8191);
    EXPECT_EQ(read_bass.pitch_bends[2].pitch, 0);
}

TEST(MidiWriter, GivesDrumsChannelTenAndSpreadsOtherInstrumentsOverTheRest)
{
    MidiFile file;
    // Sixteen of the seventeen instruments are not drums and share the fifteen channels other than
    // 9, so the last one wraps round to channel 0.
    for (int i = 0; i < 17; ++i)
        file.instruments.push_back(piano({{60, 100, 0.0, 1.0}}));
    file.instruments[3].is_drum = true;
    const Bytes bytes = encode_midi(file);
    const std::vector<Chunk> chunks = split_chunks(bytes);
    std::vector<int> channels;
    // Chunks 0 and 1 are the header and the conductor track. An unnamed instrument begins with its
    // program change, whose low four bits are the channel; a name would put a meta event first and
    // spoil this reading.
    for (std::size_t i = 2; i < chunks.size(); ++i)
        channels.push_back(TrackEventWalker(chunks[i].data).next().status & 0x0F);
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 9, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 0}));
}

TEST(MidiWriter, OrdersSameTickNotesSoThatEveryNoteReadsBackWhole)
{
    MidiFile file;
    // The four notes share a pitch and meet at 1.0 s: one ends there, one starts and ends there,
    // two start there. A note-off names a pitch, not a note, so the event order at that tick
    // decides the pairing. The distinct velocities identify the notes, and sorting by them
    // restores the input order.
    file.instruments.push_back(
        piano({{60, 10, 1.0, 2.0}, {60, 20, 1.0, 1.0}, {60, 30, 0.5, 1.0}, {60, 40, 1.0, 1.5}}));
    std::vector<Note> read = read_midi(encode_midi(file)).instruments.at(0).notes;
    ASSERT_EQ(read.size(), 4u);
    std::sort(read.begin(), read.end(), [](const Note& a, const Note& b) { return a.velocity < b.velocity; });
    const std::vector<std::pair<double, double>> expected{{1.0, 2.0}, {1.0, 1.0}, {0.5, 1.0}, {1.0, 1.5}};
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(read[i].start, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(read[i].end, expected[i].second) << i;
    }
}

TEST(MidiWriter, RejectsValuesMidiCannotCarry)
{
    const auto with_note = [](Note note)
    {
        MidiFile file;
        file.instruments.push_back(piano({note}));
        return file;
    };
    MidiFile bad_program = with_note({60, 100, 0.0, 1.0});
    bad_program.instruments[0].program = 128;
    MidiFile bad_bend = with_note({60, 100, 0.0, 1.0});
    bad_bend.instruments[0].pitch_bends = {{8192, 0.0}};
    MidiFile bad_controller = with_note({60, 100, 0.0, 1.0});
    bad_controller.instruments[0].control_changes = {{7, 128, 0.0}};
    MidiFile bad_denominator;
    bad_denominator.time_signatures = {{3, 3, 0.0}};
    MidiFile bad_key;
    bad_key.key_signatures = {{8, false, 0.0}};
    MidiFile bad_resolution;
    bad_resolution.resolution = 0;
    MidiFile bad_tempo;
    bad_tempo.tempo_changes = {{0, 0}};
    // At the default tempo 1e9 s is 2e9 quarter notes; with at least 960 ticks each that is about
    // 1.9e12 ticks, far beyond what a delta time can hold.
    MidiFile far_apart = with_note({60, 100, 0.0, 1e9});

    // Velocity 0 is refused because a note-on carrying it means note-off. NaN gets a case of its
    // own because ordered comparisons with it are false, so a plain range test can miss it.
    const std::vector<std::pair<MidiFile, std::string>> cases{
        {with_note({128, 100, 0.0, 1.0}), "note pitch 128 is outside 0..127"},
        {with_note({60, 0, 0.0, 1.0}), "note velocity 0 is outside 1..127"},
        {with_note({60, 100, -0.1, 1.0}), "note start at -0.1 seconds"},
        {with_note({60, 100, 0.0, NAN}), "note end at nan seconds"},
        {with_note({60, 100, 1.0, 0.5}), "ends at 0.5 s before it starts at 1 s"},
        {bad_program, "program 128"},
        {bad_bend, "pitch bend 8192"},
        {bad_controller, "controller value 128"},
        {bad_denominator, "denominator 3 is not a power of two"},
        {bad_key, "key signature sharps 8"},
        {bad_resolution, "resolution 0"},
        {bad_tempo, "tempo in microseconds per quarter note 0"},
        {far_apart, "too long"},
    };
    for (const auto& [file, message] : cases)
        expect_midi_error([&] { encode_midi(file); }, message);
}

TEST(MidiWriter, WritesFilesAndNamesTheFileOnFailure)
{
    fixtures::TempDir dir;
    MidiFile file;
    file.instruments.push_back(piano({{64, 90, 0.0, 0.25}}));
    write_midi_file(dir.path() / "song.mid", file);
    EXPECT_EQ(read_midi_file(dir.path() / "song.mid").instruments.at(0).notes.at(0).pitch, 64);
    try
    {
        // The parent folder does not exist, and the writer is expected to fail rather than create
        // it. FAIL returns from the test instead of throwing, so the catch block cannot swallow
        // it.
        write_midi_file(dir.path() / "missing" / "song.mid", file);
        FAIL() << "expected an output fault";
    }
    catch (const files::OutputLocationError& error)
    {
        EXPECT_THAT(error.what(), testing::HasSubstr("missing/song.mid: No such file or directory"));
    }
}

} // namespace
} // namespace ferrow::midi
