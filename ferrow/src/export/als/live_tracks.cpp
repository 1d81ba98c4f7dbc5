/*
 * Finds, names, copies and removes the tracks of a set. Tracks are identified by their effective
 * name and, where it matters, by their tag; a failed lookup gives a null node instead of an error.
 * Cloning draws on two separate number ranges, one for track `Id`s and one for the identifiers
 * inside tracks, and stores the advanced `NextPointeeId` in the document. Pruning removes managed
 * tracks nobody wants, then detaches tracks that pointed at a removed group.
 */
#include "export/als/live_tracks.hpp"

#include "export/als/identifiers.hpp"
#include "export/als/live_xml.hpp"
#include "export/als/track_catalog.hpp"

#include <algorithm>
#include <optional>

namespace ferrow::als
{
namespace
{

// Distance from the largest track `Id` in the template to the first clone's.
constexpr std::int64_t track_id_step = 100;
constexpr std::int64_t missing_next_pointee_id = 100000;
// Least distance between the identifier shifts of two successive clones.
constexpr std::int64_t pointee_space_per_clone = 100000;
constexpr std::int64_t pointee_margin = 100;

std::string trimmed(std::string_view text)
{
    const auto is_space = [](char c)
    { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && is_space(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back()))
    {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool is_kind(pugi::xml_node track, TrackKind kind)
{
    const std::string_view tag = track.name();
    switch (kind)
    {
    case TrackKind::audio:
        return tag == "AudioTrack";
    case TrackKind::midi:
        return tag == "MidiTrack";
    case TrackKind::any:
        break;
    }
    return true;
}

// Prefers "Other" and falls back to the first audio track. The result is null when the set has no
// audio track, and clone_audio_tracks then does nothing.
pugi::xml_node base_for_clones(pugi::xml_node tracks)
{
    if (pugi::xml_node other = find_track(tracks, "Other", TrackKind::audio))
    {
        return other;
    }
    return tracks.child("AudioTrack");
}

std::int64_t next_track_id(pugi::xml_node tracks)
{
    std::int64_t largest = 0;
    for (pugi::xml_node track : element_children(tracks))
    {
        // A track without an integer `Id` falls back to the current maximum and so changes
        // nothing. Tracks 3 and 12 give 112 as the next `Id`.
        largest = std::max(largest, integer_id(track).value_or(largest));
    }
    return checked_sum(largest, track_id_step);
}

// Clones go before the first track that is not an audio or group track.
pugi::xml_node first_track_after_audio(pugi::xml_node tracks)
{
    for (pugi::xml_node track : element_children(tracks))
    {
        const std::string_view tag = track.name();
        if (tag == "MidiTrack" || tag == "ReturnTrack" || tag == "MasterTrack")
        {
            return track;
        }
    }
    return {};
}

// Tracks whose names are not managed are kept, whether or not the song wants them.
bool is_managed_unwanted(const std::string& name, const std::set<std::string>& keep)
{
    return (is_managed_audio_track_name(name) || is_managed_midi_track_name(name)) && !keep.contains(name);
}

void leave_group(pugi::xml_node tracks, std::int64_t group_id)
{
    for (pugi::xml_node track : element_children(tracks))
    {
        pugi::xml_node group = track.child("TrackGroupId");
        // A group value that is no integer reads as an empty optional, which equals no group.
        if (group && read_integer(group.attribute("Value").value()) == group_id)
        {
            set_attribute(group, "Value", "-1");
        }
    }
}

} // namespace

std::string track_name_of(pugi::xml_node track)
{
    return first_below(track, "Name/EffectiveName").attribute("Value").value();
}

std::vector<std::string> template_track_names(pugi::xml_node tracks)
{
    std::vector<std::string> names;
    for (pugi::xml_node track : element_children(tracks))
    {
        std::string name = trimmed(track_name_of(track));
        if (!name.empty())
        {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// Returns the first match in document order; the name must match exactly, including case and
// spaces.
pugi::xml_node find_track(pugi::xml_node tracks, std::string_view name, TrackKind kind)
{
    for (pugi::xml_node track : element_children(tracks))
    {
        if (is_kind(track, kind) && track_name_of(track) == name)
        {
            return track;
        }
    }
    return {};
}

// track_name_of reads `EffectiveName`, so setting it is what lets later lookups find the track
// under its new name.
void rename_track(pugi::xml_node track, std::string_view name)
{
    set_value(track, "Name/EffectiveName", name);
    set_value(track, "Name/UserName", name);
}

// Audio and MIDI tracks keep their arrangement under different paths; other tags, such as group or
// return tracks, give a null node.
pugi::xml_node arrangement_events(pugi::xml_node track)
{
    const std::string_view tag = track.name();
    if (tag == "AudioTrack")
    {
        return first_below(track, "MainSequencer/Sample/ArrangerAutomation/Events");
    }
    if (tag == "MidiTrack")
    {
        return first_below(track, "MainSequencer/ClipTimeable/ArrangerAutomation/Events");
    }
    return {};
}

// With `NextPointeeId` at 20000 the first clone is shifted by 20001, so an identifier 15000
// becomes 35001. If that is its largest, the next base is max(120000, 35101) = 120000 and a second
// clone is shifted by 120001. After one such clone 120100 is stored.
void clone_audio_tracks(const LiveSetParts& parts, const std::vector<std::string>& missing_names)
{
    const pugi::xml_node base = base_for_clones(parts.tracks);
    if (!base)
    {
        return;
    }
    std::int64_t track_id = next_track_id(parts.tracks);
    std::int64_t next_pointee =
        read_integer(parts.next_pointee_id.attribute("Value").value()).value_or(missing_next_pointee_id);
    pugi::xml_node tracks = parts.tracks;
    // Found once, before cloning: each clone goes directly before this track, so clones stand in
    // the order of missing_names.
    const pugi::xml_node insert_before = first_track_after_audio(tracks);
    for (const std::string& name : missing_names)
    {
        pugi::xml_node clone =
            insert_before ? tracks.insert_copy_before(base, insert_before) : tracks.append_copy(base);
        // A track keeps its own `Id` during renumbering, so the copy's duplicate has to be
        // replaced here.
        set_attribute(clone, "Id", integer_text(track_id));
        track_id = checked_sum(track_id, 1);
        rename_track(clone, name);
        const std::int64_t largest = renumber_pointee_ids(clone, checked_sum(next_pointee, 1));
        next_pointee = std::max(checked_sum(next_pointee, pointee_space_per_clone),
                                checked_sum(largest, pointee_margin));
    }
    pugi::xml_node next_pointee_id = parts.next_pointee_id;
    set_attribute(next_pointee_id, "Value", integer_text(checked_sum(next_pointee, pointee_margin)));
}

void prune_tracks(pugi::xml_node tracks, const std::set<std::string>& keep)
{
    std::vector<std::int64_t> removed_groups;
    for (pugi::xml_node track : element_children(tracks))
    {
        if (!is_managed_unwanted(trimmed(track_name_of(track)), keep))
        {
            continue;
        }
        // The `Id` is read while the track is still in the tree. Those of ordinary tracks are
        // collected too; they matter only if a `TrackGroupId` names them.
        if (const auto id = integer_id(track))
        {
            removed_groups.push_back(*id);
        }
        tracks.remove_child(track);
    }
    // Runs after all removals, so only the surviving tracks are examined. A track left pointing at
    // a removed group would refer to nothing.
    for (const std::int64_t group : removed_groups)
    {
        leave_group(tracks, group);
    }
}

} // namespace ferrow::als
