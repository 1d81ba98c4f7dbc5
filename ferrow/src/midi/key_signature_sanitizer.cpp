/*
 * Rebuilds a MIDI file chunk by chunk: tracks are walked event by event and written out without
 * their impossible key signatures, and other chunks are copied as they are. The notes tell the
 * user what went and also serve as the changed flag. Input that does not start with MThd gives
 * empty bytes and no notes, so the bytes are not a copy of the input in that case.
 */
#include "midi/key_signature_sanitizer.hpp"

#include <fmt/format.h>

namespace ferrow::midi
{
namespace
{

constexpr std::uint8_t meta_key_signature = 0x59;

bool is_invalid_key_signature(const TrackEvent& event)
{
    if (event.kind != EventKind::meta || event.meta_type != meta_key_signature || event.data.size() != 2 ||
        event.truncated)
        return false;
    // The count is a signed byte: 0xF9 reads as -7 and is valid, 0xF8 reads as -8 and is not.
    const int sharps = static_cast<std::int8_t>(event.data[0]);
    return sharps < -7 || sharps > 7 || event.data[1] > 1;
}

} // namespace

SanitizedTrack _sanitize_track_chunk(ByteView track)
{
    SanitizedTrack result;
    result.data.reserve(track.size());
    TrackEventWalker walker(track);
    std::uint64_t carried = 0;
    while (!walker.done())
    {
        const TrackEvent event = walker.next();
        // Deltas of 10, 20 (dropped) and 5 come out as 10 and 25, so the last event keeps its
        // absolute tick of 35.
        const std::uint64_t delta = carried + event.delta;
        if (is_invalid_key_signature(event))
        {
            carried = delta;
            ++result.removed;
            continue;
        }
        carried = 0;
        append_vlq(result.data, delta);
        result.data.insert(result.data.end(), event.raw.begin(), event.raw.end());
    }
    return result;
}

SanitizedFile sanitize_key_signatures(ByteView file)
{
    SanitizedFile result;
    if (file.size() < 4 || std::string(file.begin(), file.begin() + 4) != "MThd")
        return result;
    int track_index = 0;
    for (const Chunk& chunk : split_chunks(file))
    {
        if (chunk.type != "MTrk")
        {
            result.bytes.insert(result.bytes.end(), chunk.type.begin(), chunk.type.end());
            append_u32(result.bytes, chunk.declared_length);
            result.bytes.insert(result.bytes.end(), chunk.data.begin(), chunk.data.end());
            continue;
        }
        // Counts MTrk chunks only, from 1, which matches the track numbers in the reader's errors.
        ++track_index;
        const SanitizedTrack track = _sanitize_track_chunk(chunk.data);
        append_chunk(result.bytes, chunk.type, track.data);
        if (track.removed > 0)
            result.notes.push_back(fmt::format("Removed {} invalid key_signature meta event(s) from track {}",
                                               track.removed, track_index));
    }
    return result;
}

} // namespace ferrow::midi
