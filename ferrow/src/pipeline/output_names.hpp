// Output file names that never collide: two inputs of a song may ask for one name (two MIDI files of
// one instrument, two stems with the same track number and type), and neither may overwrite the other.
#pragma once

#include <string>
#include <vector>

namespace ferrow::pipeline
{

// The names in order, each unchanged unless an earlier one took it; a later duplicate gets "_2",
// "_3", … before its first dot ("midi_song.cleaned.mid" → "midi_song_2.cleaned.mid"), skipping any
// name that another entry asks for, so the first file asking for a name always keeps it.
std::vector<std::string> distinct_file_names(const std::vector<std::string>& names);

} // namespace ferrow::pipeline
