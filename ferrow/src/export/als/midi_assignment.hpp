// Which MIDI track of the template receives which cleaned MIDI file.
#pragma once

#include "models/models.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace ferrow::als
{

struct MidiAssignment
{
    std::filesystem::path path; // the cleaned MIDI file
    models::StemType stem_type = models::StemType::OTHER;
    std::string track_name;

    bool operator==(const MidiAssignment&) const = default;
};

// Only the managed MIDI tracks the template has take part, each used once. Files in manifest order
// take, by the first rule that applies: a lone OTHER or FULL_MIX file takes "MIDI (Song)" when
// "MIDI FX" is free (using up "MIDI FX", which then becomes "MIDI (Song)"); a lone OTHER file takes
// a free "MIDI (Song)"; a file takes its kind's preferred track when free; else the first free
// track in the fixed order.
// Files after the last free track go without. Empty without MIDI files or without managed MIDI
// tracks in the template; the assigned track names are the MIDI tracks the set keeps.
std::vector<MidiAssignment> assign_midi_tracks(const std::vector<models::ProcessedFile>& midi_files,
                                               const std::vector<std::string>& template_track_names);

} // namespace ferrow::als
