// An arrangement clip holding the notes of one cleaned MIDI file.
#pragma once

#include "midi/midi_file.hpp"
#include "models/model_enums.hpp"

#include <pugixml.hpp>

#include <cstdint>
#include <stdexcept>

namespace ferrow::als
{

// The clip's length in beats at `tempo` BPM: the latest note end rounded up to a whole bar of
// `beats_per_bar` beats, at least one bar (also for a file without notes).
double midi_clip_end(const midi::MidiFile& file, double tempo, double beats_per_bar = 4.0);

// Appends to `parent` a clip built from `prototype`: named and coloured after the part's kind, one
// key track per pitch (ascending) whose notes run in order of start, then end, numbered from 1
// across the clip; the program of the file's first instrument. A prototype without `KeyTracks`
// keeps its own notes. The clip spans midi_clip_end. Throws std::runtime_error when the prototype
// has no `Notes` element.
pugi::xml_node append_midi_clip(pugi::xml_node parent, pugi::xml_node prototype, const midi::MidiFile& file,
                                models::StemType type, double tempo, std::int64_t clip_id,
                                double beats_per_bar = 4.0);

} // namespace ferrow::als
