#pragma once

// Byte-level walk over Standard MIDI File chunks and track events. The reader and the
// key-signature sanitiser both go through this one walk, so they agree on every boundary.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ferrow::midi
{

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t meta_status = 0xFF;
inline constexpr std::uint8_t sysex_status = 0xF0;
inline constexpr std::uint8_t sysex_escape_status = 0xF7;

// Reads a variable-length quantity at `pos` and moves `pos` past it.
std::uint32_t read_vlq(ByteView data, std::size_t& pos);
// Appends the minimal variable-length encoding of `value`.
void append_vlq(Bytes& out, std::uint64_t value);
void append_u16(Bytes& out, std::uint16_t value);
void append_u32(Bytes& out, std::uint32_t value);
std::uint16_t read_u16(ByteView data, std::size_t pos);
std::uint32_t read_u32(ByteView data, std::size_t pos);

struct Chunk
{
    std::string type;
    std::uint32_t declared_length = 0;
    ByteView data;                 // as much of the declared data as the file holds, or the corrected
    bool length_corrected = false; // the track's End of Track said where it really ends
};

// Splits a file into chunks from offset 0 while at least a chunk header (8 bytes) remains. A track
// whose stated length is wrong ends where its End of Track event ends, as readers that follow the
// events rather than the length read it: when no chunk starts at its stated end but its events go
// on to an End of Track past it, or when it states more than it holds and the next track starts
// right after its End of Track.
std::vector<Chunk> split_chunks(ByteView file);

// The numbers (counted from 1) of the tracks whose stated length split_chunks corrected.
std::vector<std::size_t> misstated_tracks(ByteView file);
void append_chunk(Bytes& out, const std::string& type, ByteView data);

enum class EventKind
{
    meta,
    sysex,
    channel
};

struct TrackEvent
{
    std::uint32_t delta = 0;
    EventKind kind = EventKind::channel;
    std::uint8_t status = 0;    // the status in effect, also when running status left it out
    std::uint8_t meta_type = 0; // meta events only
    ByteView data;              // payload: meta/sysex data or channel data bytes, cut at the track end
    ByteView raw;               // everything after the delta exactly as stored
    bool truncated = false;     // the track ended before the event's stated data did
};

// Channel data bytes that follow a status: one for program change and channel pressure, else two.
std::size_t channel_data_length(std::uint8_t status);

class TrackEventWalker
{
public:
    explicit TrackEventWalker(ByteView track) : track_(track) {}

    bool done() const { return pos_ >= track_.size(); }
    TrackEvent next();

private:
    ByteView take_up_to(std::size_t length);

    ByteView track_;
    std::size_t pos_ = 0;
    std::uint8_t running_status_ = 0;
};

} // namespace ferrow::midi
