/*
 * Exercises the low-level pieces of MIDI file parsing on hand-written bytes: variable-length
 * numbers, the cut into chunks, and the walk over the events of one track. The walker carries the
 * last channel status from one event to the next, so its tests depend on the order of calls to
 * next. Data that merely stops early is kept and marked where possible, while bytes that cannot be
 * interpreted raise an error.
 */
#include "midi/smf_walk.hpp"
#include "support/smf_fixture.hpp"

namespace ferrow::midi
{
namespace
{

using test::expect_midi_error;

struct VlqCase
{
    std::uint32_t value;
    Bytes encoding;
};

TEST(VariableLengthQuantity, EncodesMinimallyAndReadsBack)
{
    // The values sit on both sides of the points where another 7-bit group is needed. For example
    // 0x2000 is 64 * 128 + 0, so its groups 64 and 0 become 0xC0 0x00, with the high bit set on
    // each byte but the last.
    const std::vector<VlqCase> cases{
        {0x00, {0x00}},
        {0x40, {0x40}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const VlqCase& c : cases)
    {
        Bytes encoded;
        append_vlq(encoded, c.value);
        EXPECT_EQ(encoded, c.encoding) << c.value;
        std::size_t pos = 0;
        EXPECT_EQ(read_vlq(c.encoding, pos), c.value);
        EXPECT_EQ(pos, c.encoding.size());
    }
}

TEST(VariableLengthQuantity, AcceptsPaddedEncodingsAndRejectsBrokenOnes)
{
    std::size_t pos = 0;
    // Leading 0x80 bytes add zero, so six bytes still give 5: the limit is on the value, not on
    // the length.
    EXPECT_EQ(read_vlq(Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x05}, pos), 5u);

    pos = 0;
    expect_midi_error([&] { read_vlq(Bytes{0x81, 0x80}, pos); }, "ends inside a variable-length quantity");
    pos = 0;
    // The first byte contributes five bits, 0x1F, above four groups of seven, which makes 33 bits.
    expect_midi_error([&] { read_vlq(Bytes{0x9F, 0xFF, 0xFF, 0xFF, 0x7F}, pos); }, "exceeds 32 bits");
}

TEST(ChunkSplit, CutsShortDataAndDropsAnIncompleteHeader)
{
    // The second chunk declares nine bytes but two remain, so it is kept with the short data and
    // the declared length side by side. A tail of three bytes, below, is too short for a chunk
    // header and yields no chunk.
    const Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 2, 0xAA, 0xBB, 'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x01, 0x02};
    const std::vector<Chunk> chunks = split_chunks(file);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].type, "MThd");
    EXPECT_EQ(chunks[0].data.size(), 2u);
    EXPECT_EQ(chunks[1].declared_length, 9u);
    EXPECT_EQ(chunks[1].data.size(), 2u);

    const Bytes with_tail{'M', 'T', 'h', 'd', 0, 0, 0, 0, 'M', 'T', 'r'};
    EXPECT_EQ(split_chunks(with_tail).size(), 1u);
}

std::vector<TrackEvent> walk_all(const Bytes& track)
{
    std::vector<TrackEvent> events;
    TrackEventWalker walker(track);
    while (!walker.done())
        events.push_back(walker.next());
    return events;
}

TEST(TrackEventWalk, FollowsRunningStatusUntilMetaOrSysexClearsIt)
{
    const Bytes track{0x00, 0x90, 0x3C, 0x64,            // note on
                      0x10, 0x3E, 0x64,                  // running status
                      0x00, 0xC1, 0x05,                  // program change: one data byte
                      0x00, 0x07,                        // running program change
                      0x00, 0xF0, 0x02, 0x7E, 0xF7,      // system exclusive
                      0x00, 0xFF, 0x01, 0x02, 'h',  'i', // text meta
                      0x81, 0x00, 0xFF, 0x2F, 0x00};
    const std::vector<TrackEvent> events = walk_all(track);
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[1].status, 0x90);
    EXPECT_EQ(events[1].delta, 0x10u);
    EXPECT_EQ(events[1].raw.size(), 2u); // no status byte stored
    EXPECT_EQ(events[3].status, 0xC1);
    EXPECT_EQ(events[3].data.size(), 1u);
    EXPECT_EQ(events[4].kind, EventKind::sysex);
    EXPECT_EQ(events[5].meta_type, 0x01);
    EXPECT_EQ(std::string(events[5].data.begin(), events[5].data.end()), "hi");
    EXPECT_EQ(events[6].delta, 0x80u);

    // The text event ends the running status, so the third event starts with data byte 0x3C and
    // has no status to apply.
    const Bytes after_meta{0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00};
    TrackEventWalker walker(after_meta);
    walker.next();
    walker.next();
    EXPECT_THROW(walker.next(), MidiError);
}

TEST(TrackEventWalk, MarksEventsCutByTheTrackEnd)
{
    // The cuts fall inside a meta payload, before the velocity, and before the meta type. Each
    // gives one event whose raw bytes are the rest of the track after the one-byte delta.
    const std::vector<Bytes> cut{{0x00, 0xFF, 0x01, 0x05, 'a', 'b'}, {0x00, 0x90, 0x3C}, {0x00, 0xFF}};
    for (const Bytes& track : cut)
    {
        const std::vector<TrackEvent> events = walk_all(track);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(events[0].truncated);
        EXPECT_EQ(events[0].raw.size(), track.size() - 1);
    }
}

TEST(TrackEventWalk, RejectsWhatCannotBeWalked)
{
    // Here no event can be formed. In the last case the length of the meta event is itself cut
    // off, unlike a complete length with too little payload, which is marked as truncated.
    const std::vector<std::pair<Bytes, std::string>> cases{
        {{0x00, 0x3C, 0x64}, "Malformed MIDI: running status used before status byte"},
        {{0x00}, "ends right after a delta time"},
        {{0x81}, "ends inside a variable-length quantity"},
        {{0x00, 0xFF, 0x01, 0x81}, "ends inside a variable-length quantity"},
    };
    for (const auto& [track, message] : cases)
        expect_midi_error([&] { TrackEventWalker(track).next(); }, message);
}

} // namespace
} // namespace ferrow::midi
