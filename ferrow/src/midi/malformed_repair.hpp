// Mistakes that other programs' MIDI files make and other readers forgive, mended at byte level so
// the strict reader can read the file: a stray one-byte system real-time status (0xF8–0xFE) inside a
// track is dropped with its delta carried to the next event, a data byte above 127 is clipped to
// 127, a format number above 2 reads as format 1, and running status continues across meta and
// sysex events. Event times stay as they were.
#pragma once

#include "midi/smf_walk.hpp"

#include <string>
#include <vector>

namespace ferrow::midi
{

struct RepairedMidi
{
    Bytes bytes;                    // the file, rewritten only when something was mended
    std::vector<std::string> fixes; // what was mended, each once, e.g. "stray status byte 0xFC"

    bool changed() const { return !fixes.empty(); }
};

// Nothing is mended (and `fixes` stays empty) when the file has a fault these rules do not cover,
// so that the reader's own error still describes it.
RepairedMidi repair_malformed_midi(ByteView file);

} // namespace ferrow::midi
