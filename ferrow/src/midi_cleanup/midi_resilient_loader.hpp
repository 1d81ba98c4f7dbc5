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
// byte level and reads the repaired copy, returning one warning. When it rejects a mistake that
// other readers forgive (stray real-time bytes, data bytes above 127, an unknown format, running
// status across meta events), reads the mended file with the warning "Recovered malformed MIDI data
// in {file name}: {what}; note timing was preserved". Other errors propagate unchanged.
std::pair<midi::MidiFile, std::vector<std::string>> _load_midi_resilient(const std::filesystem::path& path);

} // namespace ferrow::midi_cleanup
