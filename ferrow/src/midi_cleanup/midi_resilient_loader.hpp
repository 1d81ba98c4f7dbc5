// Loading of song-export MIDI files that may carry impossible key signatures.
#pragma once

#include "midi/midi_file.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ferrow::midi_cleanup
{

// Reads a MIDI file; when the reader rejects an impossible key signature, drops such events at
// byte level and reads the repaired copy, returning one warning. Other errors propagate.
std::pair<midi::MidiFile, std::vector<std::string>> _load_midi_resilient(const std::filesystem::path& path);

} // namespace ferrow::midi_cleanup
