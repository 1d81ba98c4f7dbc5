/*
 * Checks how invalid key signatures are cut out of raw MIDI bytes, first on single track bodies
 * through _sanitize_track_chunk and then on whole files through sanitize_key_signatures. Expected
 * output is mostly spelled out byte by byte, so a test fails if an event moves in time, a delta is
 * encoded differently or a neighbouring chunk changes. One repaired file also goes through
 * read_midi to show that it decodes with the right timing.
 */
#include "midi/key_signature_sanitizer.hpp"
#include "midi/midi_reader.hpp"
#include "support/smf_fixture.hpp"

namespace ferrow::midi
{
namespace
{

using test::concat;
using test::end_of_track;
using test::expect_midi_error;
using test::smf;

const Bytes note_on{0x00, 0x90, 0x3C, 0x64};

TEST(SanitizeTrackChunk, DropsAKeySignatureWithNineSharpsAndCarriesItsDelta)
{
    const Bytes track =
        concat({note_on, {0x10, 0xFF, 0x59, 0x02, 0x09, 0x00}, {0x20, 0x80, 0x3C, 0x00}, end_of_track});
    const SanitizedTrack result = _sanitize_track_chunk(track);
    EXPECT_EQ(result.removed, 1);
    // A delta counts from the event before it, so dropping an event together with its delta would
    // pull everything after it forward. The note-off therefore takes over the lost time: 0x10 +
    // 0x20 = 0x30.
    EXPECT_EQ(result.data, concat({note_on, {0x30, 0x80, 0x3C, 0x00}, end_of_track}));
}

TEST(SanitizeTrackChunk, CarriesTheDeltasOfTwoInvalidKeySignaturesInARow)
{
    const Bytes track = concat({note_on,
                                {0x10, 0xFF, 0x59, 0x02, 0x09, 0x00},
                                {0x70, 0xFF, 0x59, 0x02, 0x00, 0x07},
                                {0x05, 0x80, 0x3C, 0x00},
                                end_of_track});
    const SanitizedTrack result = _sanitize_track_chunk(track);
    EXPECT_EQ(result.removed, 2);
    // The carried time adds up over both removals, 16 + 112 + 5 = 133 ticks. That no longer fits
    // in seven bits, so the delta grows to two bytes: 0x81 0x05 is 1 * 128 + 5.
    EXPECT_EQ(result.data, concat({note_on, {0x81, 0x05, 0x80, 0x3C, 0x00}, end_of_track}));
}

TEST(SanitizeTrackChunk, JudgesEveryKeySignatureByItsSharpsAndMode)
{
    struct Case
    {
        // Starts with the length byte of the meta event, so data[1] is the sharps byte and data[2]
        // the mode.
        Bytes data;
        bool removed;
    };
    // The sharps byte is signed and must lie in -7..7, and the mode must be 0 or 1. So 0xF9 (-7)
    // stays while 0xF8 (-8) goes.
    const std::vector<Case> cases{
        {{0x02, 0x07, 0x00}, false},       {{0x02, 0xF9, 0x01}, false}, {{0x02, 0x00, 0x00}, false},
        {{0x02, 0x08, 0x00}, true},        {{0x02, 0xF8, 0x00}, true},  {{0x02, 0x00, 0x02}, true},
        {{0x03, 0x09, 0x00, 0x00}, false}, // only two-byte key signatures are judged
    };
    for (const Case& c : cases)
    {
        const Bytes track = concat({{0x00, 0xFF, 0x59}, c.data, end_of_track});
        EXPECT_EQ(_sanitize_track_chunk(track).removed, c.removed ? 1 : 0) << int(c.data[1]);
    }
}

TEST(SanitizeTrackChunk, CopiesOtherEventsAsStoredWithMinimalDeltas)
{
    // The last text event states 16 bytes but holds 3, and it must come through with its stated
    // length untouched.
    const Bytes track = concat({{0x80, 0x00, 0x90, 0x3C, 0x64}, // padded delta
                                {0x00, 0x40, 0x64},             // running status stays without status byte
                                {0x00, 0xF0, 0x02, 0x7E, 0xF7},
                                {0x00, 0xFF, 0x01, 0x02, 'h', 'i'},
                                {0x00, 0xC0, 0x05},
                                {0x00, 0xFF, 0x01, 0x10, 'c', 'u', 't'}});
    const Bytes expected = concat({{0x00, 0x90, 0x3C, 0x64},
                                   {0x00, 0x40, 0x64},
                                   {0x00, 0xF0, 0x02, 0x7E, 0xF7},
                                   {0x00, 0xFF, 0x01, 0x02, 'h', 'i'},
                                   {0x00, 0xC0, 0x05},
                                   {0x00, 0xFF, 0x01, 0x10, 'c', 'u', 't'}});
    const SanitizedTrack result = _sanitize_track_chunk(track);
    EXPECT_EQ(result.removed, 0);
    EXPECT_EQ(result.data, expected);
}

TEST(SanitizeTrackChunk, FailsOnTracksItCannotWalk)
{
    // The walk does not stop at end of track: the second and third cases fail on bytes that follow
    // it. In the last case the meta event supplies no running status for the data bytes after it.
    const std::vector<std::pair<Bytes, std::string>> cases{
        {{0x00, 0x3C, 0x64}, "Malformed MIDI: running status used before status byte"},
        {{0x00, 0xFF, 0x2F, 0x00, 0x00}, "ends right after a delta time"},
        {{0x00, 0xFF, 0x2F, 0x00, 0x83}, "ends inside a variable-length quantity"},
        {{0x00, 0xF0, 0x81}, "ends inside a variable-length quantity"},
        {{0x00, 0xFF, 0x59, 0x02, 0x09, 0x00, 0x00, 0x3C, 0x64}, "running status used before status byte"},
    };
    for (const auto& [track, message] : cases)
        expect_midi_error([&] { _sanitize_track_chunk(track); }, message);
}

TEST(SanitizeKeySignatures, RebuildsTheFileAndNamesEachTrackThatLostEvents)
{
    const Bytes invalid{0x00, 0xFF, 0x59, 0x02, 0x0A, 0x00};
    const Bytes conductor = concat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, end_of_track});
    const Bytes melody = concat({invalid, invalid, note_on, {0x60, 0x80, 0x3C, 0x00}, end_of_track});
    const Bytes unknown{'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 0xAB, 0xCD};
    // The three loose bytes at the end are too few for an eight-byte chunk header, and the rebuilt
    // file leaves them out.
    const Bytes file = concat({smf(1, 96, {conductor, melody}), unknown, {0x00, 0x01, 0x02}});

    const SanitizedFile result = sanitize_key_signatures(file);
    ASSERT_TRUE(result.changed());
    // Tracks are numbered from 1, and the conductor track gets no note because it lost nothing.
    EXPECT_EQ(result.notes,
              (std::vector<std::string>{"Removed 2 invalid key_signature meta event(s) from track 2"}));
    const Bytes clean_melody = concat({note_on, {0x60, 0x80, 0x3C, 0x00}, end_of_track});
    EXPECT_EQ(result.bytes, concat({smf(1, 96, {conductor, clean_melody}), unknown}));
    EXPECT_DOUBLE_EQ(read_midi(result.bytes).instruments.at(0).notes.at(0).end, 0.5);
}

TEST(SanitizeKeySignatures, KeepsStatedLengthsOfOtherChunksAndLeavesNonMidiAlone)
{
    // States nine bytes but holds one.
    const Bytes short_unknown{'X', 'Y', 'Z', 'W', 0, 0, 0, 9, 0xAB};
    const Bytes file = concat({smf(0, 96, {end_of_track}), short_unknown});
    const SanitizedFile result = sanitize_key_signatures(file);
    EXPECT_FALSE(result.changed());
    EXPECT_EQ(result.bytes, file);

    // Input that is not MIDI, or is empty, comes back as unchanged instead of raising an error.
    EXPECT_FALSE(sanitize_key_signatures(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}).changed());
    EXPECT_FALSE(sanitize_key_signatures(Bytes{}).changed());
}

TEST(SanitizeKeySignatures, RestatesTheLengthOfACutTrack)
{
    Bytes file = smf(0, 96, {concat({{0x00, 0xFF, 0x59, 0x02, 0x09, 0x00}, note_on})});
    file[file.size() - 11] = 0x40; // the track claims 64 bytes but holds 10
    const SanitizedFile result = sanitize_key_signatures(file);
    // The new length is that of the four bytes left, neither the claimed 64 nor the original 10,
    // and no end of track is added.
    EXPECT_EQ(result.bytes, smf(0, 96, {note_on}));
}

} // namespace
} // namespace ferrow::midi
