#include "fixtures/temp_dir.hpp"
#include "midi/file_bytes.hpp"
#include "midi/midi_error.hpp"
#include "midi_cleanup/midi_resilient_loader.hpp"
#include "support/smf_fixture.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace ferrow::midi_cleanup
{
namespace
{

using midi::Bytes;
using midi::test::concat;
using midi::test::end_of_track;
using midi::test::expect_midi_error;
using midi::test::smf;

// A key signature event with 9 sharps, where the format allows 7 at most, in mode 0. It has no
// delta time, so each use must put one in front.
const Bytes nine_sharps{0xFF, 0x59, 0x02, 0x09, 0x00};

class LoadMidiResilient : public ::testing::Test
{
protected:
    // Temporary files go to a folder of this test's own, so that leftovers can be seen.
    void SetUp() override
    {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once setenv changes the variable.
        if (const char* previous = std::getenv("TMPDIR"))
            previous_tmpdir = previous;
        setenv("TMPDIR", temp.path().c_str(), 1);
    }
    void TearDown() override
    {
        // The optional tells a variable that was unset from one that was empty, so the environment
        // is put back exactly. This comes before the check, and both folders still exist here
        // because members are destroyed after TearDown.
        if (previous_tmpdir)
            setenv("TMPDIR", previous_tmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "a temporary file outlived the load";
    }

    // Each call overwrites the same file, whose name "Song.mid" appears in the expected warnings.
    std::filesystem::path write(const Bytes& bytes)
    {
        const std::filesystem::path path = dir.path() / "Song.mid";
        midi::write_file_bytes(path, bytes);
        return path;
    }

    fixtures::TempDir dir;
    fixtures::TempDir temp;
    std::optional<std::string> previous_tmpdir;
};

TEST_F(LoadMidiResilient, ReadsAValidFileWithoutWarnings)
{
    const auto [file, warnings] = _load_midi_resilient(
        write(smf(0, 96, {concat({{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00}, end_of_track})})));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(file.instruments.at(0).notes.size(), 1u);
}

TEST_F(LoadMidiResilient, RemovesAKeySignatureWithNineSharpsAndKeepsEveryTime)
{
    // The deltas before the bad event and after it are 0x30 each, 48 ticks. At 96 ticks per
    // quarter note the second note must start at tick 96, or 0.5 s; losing the removed event's
    // delta would put it at 0.25 s.
    const Bytes events = concat({{0x00, 0x90, 0x3C, 0x64},
                                 {0x30},
                                 nine_sharps,
                                 {0x30, 0x90, 0x40, 0x64},
                                 {0x60, 0x80, 0x3C, 0x00, 0x00, 0x80, 0x40, 0x00},
                                 end_of_track});
    const auto [file, warnings] = _load_midi_resilient(write(smf(0, 96, {events})));
    EXPECT_EQ(warnings,
              std::vector<std::string>{
                  "Sanitized malformed key-signature metadata in Song.mid; note timing was preserved"});
    const std::vector<midi::Note>& notes = file.instruments.at(0).notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].end, 1.0);
    EXPECT_DOUBLE_EQ(notes[1].start, 0.5) << "the event after the removed one keeps its time";
    EXPECT_TRUE(file.key_signatures.empty());
}

TEST_F(LoadMidiResilient, CarriesTheDeltasOfTwoInvalidKeySignaturesInARow)
{
    // The second signature is invalid for its mode, 5, not for its sharps. The deltas add up
    // across both removals: 0x10 + 0x20 + 0x30 = 0x60, or 96 ticks, so the note ends at 0.5 s.
    // Both removals share one warning.
    const Bytes events = concat({{0x00, 0x90, 0x3C, 0x64},
                                 {0x10},
                                 nine_sharps,
                                 {0x20, 0xFF, 0x59, 0x02, 0x00, 0x05},
                                 {0x30, 0x80, 0x3C, 0x00},
                                 end_of_track});
    const auto [file, warnings] = _load_midi_resilient(write(smf(0, 96, {events})));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_DOUBLE_EQ(file.instruments.at(0).notes.at(0).end, 0.5);
}

TEST_F(LoadMidiResilient, LetsEveryOtherFailureThrough)
{
    const Bytes running_status = smf(0, 96, {{0x00, 0x3C, 0x64}});
    const Bytes junk_after_end = smf(0, 96, {concat({{0x00}, nine_sharps, end_of_track, {0x00, 0x3C}})});
    // Removing the bad key signature in track 1 uncovers a time signature with numerator 0 in
    // track 2. The caller gets that second error, not the one already dealt with.
    const Bytes second_fault =
        smf(1, 96,
            {concat({{0x00}, nine_sharps, end_of_track}),
             concat({{0x00, 0xFF, 0x58, 0x04, 0x00, 0x02, 0x18, 0x08}, end_of_track})});
    const std::vector<std::pair<Bytes, std::string>> cases{
        {running_status, "Malformed MIDI: running status used before status byte (track 1)"},
        {junk_after_end, "Malformed MIDI: running status used before status byte"},
        {second_fault, "impossible time signature 0/2^2 (track 2)"},
        {{'R', 'I', 'F', 'F'}, "Not a Standard MIDI File"},
    };
    for (const auto& [bytes, message] : cases)
        expect_midi_error([&] { _load_midi_resilient(write(bytes)); }, message);
    expect_midi_error([&] { _load_midi_resilient(dir.path() / "missing.mid"); }, "missing.mid");
}

TEST_F(LoadMidiResilient, RecoversWhatOtherReadersForgiveKeepingTheTiming)
{
    struct Case
    {
        std::string what;
        Bytes file;
        int velocity;
    };
    // At 96 ticks per quarter note and the default 120 BPM every note lasts from 0 to 0.5 s.
    const Case cases[] = {
        {"stray status byte 0xFC",
         smf(1, 96, {concat({{0x00, 0x90, 0x3C, 0x64, 0x30, 0xFC, 0x30, 0x80, 0x3C, 0x00}, end_of_track})}),
         100},
        {"data bytes above 127 clipped to 127",
         smf(0, 96, {concat({{0x00, 0x90, 0x3C, 0xC8, 0x60, 0x80, 0x3C, 0x00}, end_of_track})}), 127},
        {"unknown format 3 read as format 1",
         smf(3, 96, {concat({{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00}, end_of_track})}), 100},
        {"wrong length of track 1 corrected",
         midi::test::with_stated_length(
             smf(0, 96, {concat({{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00}, end_of_track})}), 14, 4),
         100},
        {"running status continued after a meta or sysex event",
         smf(0, 96,
             {concat(
                 {{0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 0x41, 0x60, 0x3C, 0x00}, end_of_track})}),
         100},
    };
    for (const Case& c : cases)
    {
        const auto [file, warnings] = _load_midi_resilient(write(c.file));
        EXPECT_EQ(warnings, std::vector<std::string>{"Recovered malformed MIDI data in Song.mid: " + c.what +
                                                     "; note timing was preserved"});
        ASSERT_EQ(file.instruments.size(), 1u) << c.what;
        ASSERT_EQ(file.instruments[0].notes.size(), 1u) << c.what;
        const midi::Note& note = file.instruments[0].notes[0];
        EXPECT_EQ(note.velocity, c.velocity) << c.what;
        EXPECT_NEAR(note.start, 0.0, 1e-9) << c.what;
        EXPECT_NEAR(note.end, 0.5, 1e-9) << c.what;
    }
}

TEST_F(LoadMidiResilient, FaultsTheRepairDoesNotCoverKeepTheReadersError)
{
    expect_midi_error(
        [&] {
            _load_midi_resilient(write(smf(0, 96, {concat({{0x00, 0xF2, 0x00, 0x00}, end_of_track})})));
        },
        "unsupported status byte 0xF2");
    expect_midi_error(
        [&] {
            // The repair can continue a running status after a meta event, but this track has had
            // no status at all, so there is nothing to continue.
            _load_midi_resilient(write(smf(0, 96, {Bytes{0x00, 0x3C, 0x64}})));
        },
        "running status used before status byte");
}

} // namespace
} // namespace ferrow::midi_cleanup
