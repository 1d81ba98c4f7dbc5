/*
 * Reads and writes the low-level pieces of a MIDI file: big-endian integers, variable-length
 * quantities, chunks and track events. split_chunks cuts a file into chunks, and a
 * TrackEventWalker then steps through one track's bytes, carrying its position and running status
 * from event to event. The chunks and events hold views into the caller's bytes, not copies, so
 * that buffer must outlive them. Data cut short by the end of the input is returned shortened,
 * while a broken quantity or missing status throws MidiError.
 */
#include "midi/smf_walk.hpp"

#include "midi/midi_error.hpp"

#include <algorithm>
#include <limits>

namespace ferrow::midi
{

// Each byte adds 7 bits, and a clear top bit ends the number: 81 48 gives (1 << 7) | 0x48 = 200.
// Empty input throws.
std::uint32_t read_vlq(ByteView data, std::size_t& pos)
{
    std::uint64_t value = 0;
    while (pos < data.size())
    {
        const std::uint8_t byte = data[pos++];
        value = (value << 7) | (byte & 0x7Fu);
        // Checked after every byte, so the 64-bit value never exceeds 39 bits before the throw.
        // Leading 0x80 bytes add nothing and are accepted.
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw MidiError("Malformed MIDI: variable-length quantity exceeds 32 bits");
        if ((byte & 0x80u) == 0)
            return static_cast<std::uint32_t>(value);
    }
    throw MidiError("Malformed MIDI: track ends inside a variable-length quantity");
}

void append_vlq(Bytes& out, std::uint64_t value)
{
    // Ten groups of 7 bits cover all 64 bits. They are collected lowest first and written in
    // reverse: 200 yields 48, 01 and goes out as 81 48. The do loop makes 0 produce one byte.
    std::uint8_t groups[10];
    std::size_t count = 0;
    do
    {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7Fu);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80u));
    out.push_back(groups[0]);
}

void append_u16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
}

void append_u32(Bytes& out, std::uint32_t value)
{
    append_u16(out, static_cast<std::uint16_t>(value >> 16));
    append_u16(out, static_cast<std::uint16_t>(value & 0xFFFFu));
}

// Does no bounds check; the caller must ensure that pos and pos + 1 lie inside the data.
std::uint16_t read_u16(ByteView data, std::size_t pos)
{
    return static_cast<std::uint16_t>((data[pos] << 8) | data[pos + 1]);
}

std::uint32_t read_u32(ByteView data, std::size_t pos)
{
    return (std::uint32_t{read_u16(data, pos)} << 16) | read_u16(data, pos + 2);
}

std::vector<Chunk> split_chunks(ByteView file)
{
    constexpr std::size_t header_size = 8;
    std::vector<Chunk> chunks;
    std::size_t pos = 0;
    // pos never passes the file size, so the unsigned subtraction cannot wrap. A tail shorter than
    // a header is ignored.
    while (file.size() - pos >= header_size)
    {
        Chunk chunk;
        chunk.type.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                          file.begin() + static_cast<std::ptrdiff_t>(pos + 4));
        chunk.declared_length = read_u32(file, pos + 4);
        pos += header_size;
        // A chunk that declares 100 bytes with 40 left gets a 40-byte view, while declared_length
        // keeps 100 so callers can detect the cut.
        const std::size_t available = std::min<std::size_t>(chunk.declared_length, file.size() - pos);
        chunk.data = file.subspan(pos, available);
        pos += available;
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

// The type is written as given, so it must be exactly four characters for the chunk to be
// readable.
void append_chunk(Bytes& out, const std::string& type, ByteView data)
{
    out.insert(out.end(), type.begin(), type.end());
    append_u32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

std::size_t channel_data_length(std::uint8_t status)
{
    const std::uint8_t type = status & 0xF0u;
    return type == 0xC0 || type == 0xD0 ? 1 : 2;
}

ByteView TrackEventWalker::take_up_to(std::size_t length)
{
    const std::size_t available = std::min(length, track_.size() - pos_);
    const ByteView taken = track_.subspan(pos_, available);
    pos_ += available;
    return taken;
}

// Call only while done() is false; at the track end the delta read throws.
TrackEvent TrackEventWalker::next()
{
    TrackEvent event;
    event.delta = read_vlq(track_, pos_);
    if (done())
        throw MidiError("Malformed MIDI: track ends right after a delta time");

    const std::size_t start = pos_;
    const std::uint8_t first = track_[pos_];
    std::size_t stated_length = 0;
    if (first == meta_status)
    {
        event.kind = EventKind::meta;
        event.status = first;
        // Meta and sysex events cancel running status, so the next channel event must carry its
        // own status byte.
        running_status_ = 0;
        ++pos_;
        if (done())
        {
            // A lone 0xFF at the track end is reported as truncated, with meta_type left at 0.
            event.truncated = true;
            event.raw = track_.subspan(start, pos_ - start);
            return event;
        }
        event.meta_type = track_[pos_++];
        stated_length = read_vlq(track_, pos_);
    }
    else if (first == sysex_status || first == sysex_escape_status)
    {
        event.kind = EventKind::sysex;
        event.status = first;
        running_status_ = 0;
        ++pos_;
        stated_length = read_vlq(track_, pos_);
    }
    else
    {
        if ((first & 0x80u) != 0)
        {
            running_status_ = first;
            ++pos_;
        }
        else if (running_status_ == 0)
        {
            // With a running status set, the byte is not consumed because it is already the first
            // data byte. After 90 3C 40, the bytes 00 3E 40 give delta 0, status 0x90 and data 3E
            // 40.
            throw MidiError("Malformed MIDI: running status used before status byte");
        }
        event.kind = EventKind::channel;
        event.status = running_status_;
        stated_length = channel_data_length(running_status_);
    }
    event.data = take_up_to(stated_length);
    event.truncated = event.data.size() < stated_length;
    event.raw = track_.subspan(start, pos_ - start);
    return event;
}

} // namespace ferrow::midi
