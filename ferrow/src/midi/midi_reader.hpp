#pragma once

#include "midi/midi_file.hpp"
#include "midi/smf_walk.hpp"

#include <filesystem>

namespace ferrow::midi
{

// Decodes a Standard MIDI File (formats 0, 1 and 2). Throws MidiError on anything it cannot
// decode; an impossible key signature gives a message containing "Could not decode key with".
MidiFile read_midi(ByteView bytes);
MidiFile read_midi_file(const std::filesystem::path& path);

} // namespace ferrow::midi
