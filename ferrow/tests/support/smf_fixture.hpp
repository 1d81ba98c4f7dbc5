#pragma once

// Builds small Standard MIDI Files byte by byte for tests.

#include "midi/midi_error.hpp"
#include "midi/smf_walk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ferrow::midi::test
{

inline Bytes header_chunk(std::uint16_t format, std::uint16_t tracks, std::uint16_t division)
{
    Bytes data;
    append_u16(data, format);
    append_u16(data, tracks);
    append_u16(data, division);
    Bytes out;
    append_chunk(out, "MThd", data);
    return out;
}

inline Bytes track_chunk(const Bytes& events)
{
    Bytes out;
    append_chunk(out, "MTrk", events);
    return out;
}

// A file of the given format whose tracks hold exactly the given event bytes.
inline Bytes smf(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& tracks)
{
    Bytes out = header_chunk(format, static_cast<std::uint16_t>(tracks.size()), division);
    for (const Bytes& events : tracks)
    {
        const Bytes chunk = track_chunk(events);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Expects `action` to throw a MidiError whose text contains `message`.
template <typename Action>
void expect_midi_error(Action&& action, const std::string& message)
{
    try
    {
        action();
        ADD_FAILURE() << "no error, expected: " << message;
    }
    catch (const MidiError& error)
    {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(message));
    }
}

inline const Bytes end_of_track{0x00, 0xFF, 0x2F, 0x00};

// The file with the stated length of the chunk whose header starts at `chunk_offset` replaced, as
// careless writers state it.
inline Bytes with_stated_length(Bytes file, std::size_t chunk_offset, std::uint32_t length)
{
    for (std::size_t i = 0; i < 4; ++i)
        file[chunk_offset + 4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return file;
}

} // namespace ferrow::midi::test
