#pragma once

// Removes key-signature meta events with impossible values from a Standard MIDI File at byte
// level, keeping the timing of every other event.

#include "midi/smf_walk.hpp"

#include <string>
#include <vector>

namespace ferrow::midi
{

struct SanitizedTrack
{
    Bytes data;
    int removed = 0;
};

// Copies one track chunk's data event by event without the invalid key signatures; the delta of
// a dropped event is added to the next one. Throws MidiError when the data ends inside a
// variable-length number, right after a delta time, or uses running status before any status.
SanitizedTrack _sanitize_track_chunk(ByteView track);

struct SanitizedFile
{
    Bytes bytes;
    std::vector<std::string> notes; // one per track that lost events

    bool changed() const { return !notes.empty(); }
};

SanitizedFile sanitize_key_signatures(ByteView file);

} // namespace ferrow::midi
