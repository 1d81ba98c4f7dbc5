#pragma once

#include "midi/midi_file.hpp"
#include "midi/smf_walk.hpp"

#include <filesystem>

namespace ferrow::midi
{

// Encodes a format 1 file: a conductor track with the tempo map, signatures and text events,
// then one track per instrument. Resolutions below 960 are raised by a whole factor so that
// seconds survive a write and read to well within one tick of the original resolution.
// Throws MidiError for values MIDI cannot carry (negative times, pitches outside 0..127, ...).
Bytes encode_midi(const MidiFile& file);
void write_midi_file(const std::filesystem::path& path, const MidiFile& file);

} // namespace ferrow::midi
