/*
 * Walks the tracks with a small parser of its own and builds a second copy of the file, which
 * replaces the input only if at least one fix was noted. The result starts as a plain copy, so an
 * early return or a MidiError hands back the original bytes with an empty fix list. The header and
 * all tracks share one list of fixes, and a single track that repair_track gives up on discards
 * the fixes of the others too.
 */
#include "midi/malformed_repair.hpp"

#include "midi/midi_error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace ferrow::midi
{
namespace
{

constexpr std::uint8_t end_of_track = 0x2F;

// 0xFF is left out because in a file it starts a meta event.
bool is_stray_real_time(std::uint8_t byte)
{
    return byte >= 0xF8 && byte <= 0xFE;
}

void note_fix(std::vector<std::string>& fixes, std::string fix)
{
    if (std::find(fixes.begin(), fixes.end(), fix) == fixes.end())
        fixes.push_back(std::move(fix));
}

// The track with its mistakes mended, or nothing when it holds a fault these rules do not cover.
std::optional<Bytes> repair_track(ByteView track, std::vector<std::string>& fixes)
{
    Bytes out;
    std::size_t pos = 0;
    std::uint64_t pending_delta = 0;
    std::uint8_t running_status = 0;
    bool after_meta_or_sysex = false;
    while (pos < track.size())
    {
        // Adds instead of assigning, because a stray byte leaves its delta here: 10 before 0xFE
        // and 5 before a note give the note a delta of 15.
        pending_delta += read_vlq(track, pos);
        if (pos >= track.size())
            return std::nullopt;
        const std::uint8_t first = track[pos];
        if (is_stray_real_time(first))
        {
            ++pos;
            note_fix(fixes, fmt::format("stray status byte 0x{:02X}", first));
            continue;
        }
        const std::size_t start = pos;
        if (first == meta_status || first == sysex_status || first == sysex_escape_status)
        {
            // Steps over the status and, for a meta event, its type byte; if the type byte is
            // missing, pos ends up past the data and the check below catches it.
            pos += first == meta_status ? 2 : 1;
            if (pos > track.size())
                return std::nullopt;
            const std::size_t length = read_vlq(track, pos);
            // Compared with what is left, so that a huge length cannot overflow pos.
            if (length > track.size() - pos)
                return std::nullopt;
            pos += length;
            append_vlq(out, pending_delta);
            out.insert(out.end(), track.begin() + static_cast<std::ptrdiff_t>(start),
                       track.begin() + static_cast<std::ptrdiff_t>(pos));
            pending_delta = 0;
            // running_status is kept, which is what lets a later data byte continue it; this flag
            // only serves to report that.
            after_meta_or_sysex = true;
            // Bytes after End of Track are left out of the copy, but that alone is not noted as a
            // fix.
            if (first == meta_status && track[start + 1] == end_of_track)
                return out;
            continue;
        }
        if ((first & 0x80u) != 0)
        {
            if (first > 0xEF)
                return std::nullopt; // system common messages have no place in a file
            running_status = first;
            ++pos;
        }
        else if (running_status == 0)
        {
            return std::nullopt;
        }
        else if (after_meta_or_sysex)
        {
            note_fix(fixes, "running status continued after a meta or sysex event");
        }
        const std::size_t length = channel_data_length(running_status);
        if (length > track.size() - pos)
            return std::nullopt;
        append_vlq(out, pending_delta);
        // The status is written for each channel event, so the copy needs no running status: a
        // second note stored as 3E 64 becomes 90 3E 64.
        out.push_back(running_status);
        for (std::size_t i = 0; i < length; ++i)
        {
            const std::uint8_t byte = track[pos + i];
            if (byte > 0x7F)
                note_fix(fixes, "data bytes above 127 clipped to 127");
            // For example, a velocity byte of 0xC8 (200) becomes 0x7F (127).
            out.push_back(std::min<std::uint8_t>(byte, 0x7F));
        }
        pos += length;
        pending_delta = 0;
        after_meta_or_sysex = false;
    }
    return out;
}

} // namespace

RepairedMidi repair_malformed_midi(ByteView file)
{
    RepairedMidi repaired{Bytes(file.begin(), file.end()), {}};
    try
    {
        const std::vector<Chunk> chunks = split_chunks(file);
        if (chunks.empty() || chunks.front().type != "MThd" || chunks.front().data.size() < 6)
            return repaired;
        std::vector<std::string> fixes;
        Bytes header(chunks.front().data.begin(), chunks.front().data.end());
        const std::uint16_t format = read_u16(header, 0);
        if (format > 2)
        {
            // The format is the header's first 16-bit number, high byte first, so these two bytes
            // spell 1.
            header[0] = 0;
            header[1] = 1;
            note_fix(fixes, fmt::format("unknown format {} read as format 1", format));
        }
        Bytes out;
        append_chunk(out, "MThd", header);
        for (std::size_t i = 1; i < chunks.size(); ++i)
        {
            if (chunks[i].type != "MTrk")
            {
                append_chunk(out, chunks[i].type, chunks[i].data);
                continue;
            }
            const std::optional<Bytes> track = repair_track(chunks[i].data, fixes);
            if (!track)
                return repaired;
            append_chunk(out, "MTrk", *track);
        }
        if (!fixes.empty())
            repaired = {std::move(out), std::move(fixes)};
    }
    catch (const MidiError&)
    {
        // A fault of the file's structure: left to the reader to describe.
    }
    return repaired;
}

} // namespace ferrow::midi
