// The tracks of a Live Set: their names, their arrangement clips, and the clones and removals that
// shape a template to a song.
#pragma once

#include "export/als/template_reader.hpp"

#include <pugixml.hpp>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::als
{

enum class TrackKind
{
    audio, // AudioTrack
    midi,  // MidiTrack
    any,
};

// The `Value` of the first `Name/EffectiveName` below the track, as written.
std::string track_name_of(pugi::xml_node track);

// The trimmed names of the children of `Tracks`, empty names left out.
std::vector<std::string> template_track_names(pugi::xml_node tracks);

// The first child of `Tracks` of that kind whose untrimmed name is `name`; empty when none.
pugi::xml_node find_track(pugi::xml_node tracks, std::string_view name, TrackKind kind);

// Sets the track's own `Name/EffectiveName` and `Name/UserName` where present.
void rename_track(pugi::xml_node track, std::string_view name);

// The element holding the track's arrangement clips: for an audio track the first
// `MainSequencer/Sample/ArrangerAutomation/Events` below it, for a MIDI track the first
// `MainSequencer/ClipTimeable/ArrangerAutomation/Events`; empty for other tracks or when missing.
pugi::xml_node arrangement_events(pugi::xml_node track);

// Adds an audio track for each of `missing_names` (in that order), copied from the audio track
// "Other" or else the first audio track, before the first MIDI, return or master track. Each copy
// gets the next track `Id` above all tracks, its name, and identifiers shifted above everything the
// set used so far; `NextPointeeId` then lies above all of them. Nothing happens without an audio
// track to copy.
void clone_audio_tracks(const LiveSetParts& parts, const std::vector<std::string>& missing_names);

// Removes every track whose trimmed name is a managed audio or MIDI track name not in `keep`,
// whatever its kind; tracks with other names stay. Tracks that were grouped in a removed track
// leave the group (`TrackGroupId` −1), so no track refers to a group that is gone.
void prune_tracks(pugi::xml_node tracks, const std::set<std::string>& keep);

} // namespace ferrow::als
