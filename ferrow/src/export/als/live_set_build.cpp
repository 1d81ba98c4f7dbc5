#include "export/als/live_set_build.hpp"

#include "export/als/builtin_audio_clip.hpp"
#include "export/als/identifiers.hpp"
#include "export/als/live_set_settings.hpp"
#include "export/als/live_tracks.hpp"
#include "export/als/live_xml.hpp"
#include "export/als/midi_assignment.hpp"
#include "export/als/midi_clip.hpp"
#include "export/als/template_reader.hpp"
#include "export/als/track_catalog.hpp"
#include "midi/midi_reader.hpp"
#include "models/time_signature.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace ferrow::als
{
namespace
{

namespace fs = std::filesystem;
using models::ProcessedFile;
using models::StemType;

// Distance from the template's `NextPointeeId` to the first clip number: a template value of 5000
// makes the first clip 6000.
constexpr std::int64_t first_clip_id_above_pointees = 1000;
// Gap left between the largest identifier in use and the final `NextPointeeId`.
constexpr std::int64_t pointee_margin = 100;

// Decides two things in place_clips: which kinds of track a stem may land on, and whether the
// other clips of that track survive.
enum class Placement
{
    replace_track_clips, // reference-clip mode
    append,              // scaffold mode
};

// Where a clip goes and what it is copied from; `missing` says why there is no such place.
struct ClipSlot
{
    pugi::xml_node track;
    pugi::xml_node events;
    pugi::xml_node prototype;
    std::string missing;
};

// Looks up track, arrangement and prototype in turn and stops at the first that is absent. Callers
// test `missing` alone: when it is empty, all three nodes are set. A null `shared_prototype` means
// the track's own first `clip_tag` child is the one to copy.
ClipSlot slot_in_track(pugi::xml_node tracks, const std::string& name, TrackKind kind, const char* clip_tag,
                       pugi::xml_node shared_prototype)
{
    ClipSlot slot;
    slot.track = find_track(tracks, name, kind);
    if (!slot.track)
    {
        slot.missing = fmt::format("the set has no track \"{}\"", name);
        return slot;
    }
    slot.events = arrangement_events(slot.track);
    if (!slot.events)
    {
        slot.missing = fmt::format("the track \"{}\" has no arrangement", name);
        return slot;
    }
    slot.prototype = shared_prototype ? shared_prototype : slot.events.child(clip_tag);
    if (!slot.prototype)
    {
        slot.missing = fmt::format("the track \"{}\" holds no {} to copy", name,
                                   std::string_view(clip_tag) == "AudioClip" ? "audio clip" : "MIDI clip");
    }
    return slot;
}

void keep_only(pugi::xml_node events, pugi::xml_node clip)
{
    for (pugi::xml_node child = events.first_child(); child;)
    {
        // The sibling is taken before the removal, because a removed node can no longer be asked
        // for its neighbours.
        const pugi::xml_node next = child.next_sibling();
        if (child != clip)
        {
            events.remove_child(child);
        }
        child = next;
    }
}

void switch_off(pugi::xml_node track)
{
    if (pugi::xml_node speaker = first_below(track, "Mixer/Speaker/Manual"))
    {
        set_attribute(speaker, "Value", bool_text(false));
    }
}

// The wanted tracks of a song, in manifest order.
struct WantedTracks
{
    std::vector<ProcessedFile> stems; // those whose file exists
    // Each name once, in the order of its first stem; these are the candidates for cloning.
    std::vector<std::string> audio_names;
    std::vector<MidiAssignment> midi;
    // Audio and MIDI names together: the set that prune_tracks keeps.
    std::set<std::string> all_names;

    bool wants(const std::string& name) const { return all_names.contains(name); }
};

class SetShaper
{
public:
    SetShaper(pugi::xml_document& document, const LiveSetInputs& inputs, const ClipFiles& files)
        : inputs_(inputs), files_(files), parts_(live_set_parts(document))
    {
    }

    LiveSetBuild shape()
    {
        const WantedTracks wanted = wanted_tracks();
        next_clip_id_ = checked_sum(next_pointee_id(), first_clip_id_above_pointees);
        set_tempo(parts_.live_set, inputs_.tempo);
        set_time_signature(parts_.live_set, models::meter_of(inputs_.manifest.time_signature));
        let_fx_tracks_stand_in(wanted);
        clone_audio_tracks(parts_, missing_audio_tracks(wanted));
        prune_tracks(parts_.tracks, wanted.all_names);
        if (has_reference_clips(wanted))
        {
            place_clips(wanted, Placement::replace_track_clips, {}, {});
        }
        else
        {
            place_scaffold_clips(wanted);
        }
        const std::int64_t largest = std::max(next_clip_id_, largest_identifier(parts_.root));
        set_attribute(parts_.next_pointee_id, "Value", integer_text(checked_sum(largest, pointee_margin)));
        return std::move(build_);
    }

private:
    std::int64_t next_pointee_id() const
    {
        return *read_integer(parts_.next_pointee_id.attribute("Value").value());
    }

    void warn_no_clip(const fs::path& file, const std::string& reason)
    {
        build_.warnings.push_back(fmt::format("No clip for {}: {}", file.filename().string(), reason));
    }

    WantedTracks wanted_tracks()
    {
        WantedTracks wanted;
        for (const ProcessedFile& stem : inputs_.manifest.stems)
        {
            if (!files_.exists(stem.output_path))
            {
                warn_no_clip(stem.output_path, "the file does not exist");
                continue;
            }
            wanted.stems.push_back(stem);
            const std::string name(track_name(stem.stem_type));
            // Two stems of one kind share a track, so only the first adds its name. MIDI names
            // join all_names later; added earlier, an equal name would keep the audio track out of
            // audio_names.
            if (wanted.all_names.insert(name).second)
            {
                wanted.audio_names.push_back(name);
            }
        }
        wanted.midi = assign_midi_tracks(inputs_.manifest.midi_files, template_track_names(parts_.tracks));
        // Assignments are taken to cover the leading files: with five files and three assignments,
        // the files at index 3 and 4 get the warning.
        for (std::size_t i = wanted.midi.size(); i < inputs_.manifest.midi_files.size(); ++i)
        {
            warn_no_clip(inputs_.manifest.midi_files[i].output_path,
                         "the template has no free MIDI track for it");
        }
        // Whether a MIDI file exists is checked only in place_clips, so the track of an absent
        // file still counts as wanted and survives pruning.
        for (const MidiAssignment& assignment : wanted.midi)
        {
            wanted.all_names.insert(assignment.track_name);
        }
        return wanted;
    }

    void let_fx_tracks_stand_in(const WantedTracks& wanted)
    {
        const pugi::xml_node tracks = parts_.tracks;
        // A song that also wants "FX" keeps that track for itself; "Other" is then left to be
        // cloned.
        if (wanted.wants("Other") && !wanted.wants("FX") && !find_track(tracks, "Other", TrackKind::audio))
        {
            if (pugi::xml_node fx = find_track(tracks, "FX", TrackKind::audio))
            {
                rename_track(fx, "Other");
            }
        }
        if (wanted.wants("MIDI (Song)") && !find_track(tracks, "MIDI (Song)", TrackKind::midi))
        {
            if (pugi::xml_node fx = find_track(tracks, "MIDI FX", TrackKind::midi))
            {
                rename_track(fx, "MIDI (Song)");
            }
        }
    }

    // Looks at audio tracks alone, so a MIDI track of the same name does not prevent a clone.
    std::vector<std::string> missing_audio_tracks(const WantedTracks& wanted) const
    {
        std::vector<std::string> missing;
        std::copy_if(wanted.audio_names.begin(), wanted.audio_names.end(), std::back_inserter(missing),
                     [&](const std::string& name)
                     { return !find_track(parts_.tracks, name, TrackKind::audio); });
        return missing;
    }

    // A song without MIDI parts needs no MIDI clip to copy: its MIDI tracks are all removed.
    bool has_reference_clips(const WantedTracks& wanted) const
    {
        const auto holds = [&](const char* track_tag, const char* clip_tag)
        {
            for (pugi::xml_node track : parts_.tracks.children(track_tag))
            {
                // A track without an arrangement gives a null node, whose child is null as well,
                // so it simply does not count.
                if (arrangement_events(track).child(clip_tag))
                {
                    return true;
                }
            }
            return false;
        };
        return holds("AudioTrack", "AudioClip") && (wanted.midi.empty() || holds("MidiTrack", "MidiClip"));
    }

    void place_scaffold_clips(const WantedTracks& wanted)
    {
        // Owns the built-in clip's nodes. It must live until place_clips returns, since
        // audio_prototype may point into it.
        pugi::xml_document builtin;
        pugi::xml_node audio_prototype = first_below(parts_.root, "AudioClip");
        if (!audio_prototype)
        {
            audio_prototype = append_builtin_audio_clip(builtin);
        }
        const pugi::xml_node midi_prototype = first_below(parts_.root, "MidiClip");
        // Without MIDI parts a null prototype is harmless, because the MIDI loop in place_clips
        // then has nothing to do.
        if (!midi_prototype && !wanted.midi.empty())
        {
            throw std::runtime_error("Missing clip prototype at .//MidiClip");
        }
        place_clips(wanted, Placement::append, audio_prototype, midi_prototype);
    }

    // Without shared prototypes each track's own first clip is copied.
    void place_clips(const WantedTracks& wanted, Placement placement, pugi::xml_node audio_prototype,
                     pugi::xml_node midi_prototype)
    {
        const TrackKind audio_kind = placement == Placement::append ? TrackKind::any : TrackKind::audio;
        for (const ProcessedFile& stem : wanted.stems)
        {
            const ClipSlot slot = slot_in_track(parts_.tracks, std::string(track_name(stem.stem_type)),
                                                audio_kind, "AudioClip", audio_prototype);
            if (!slot.missing.empty())
            {
                warn_no_clip(stem.output_path, slot.missing);
                continue;
            }
            const pugi::xml_node clip = append_audio_clip(
                slot.events, slot.prototype, files_.stem_facts(stem.output_path), stem.stem_type,
                inputs_.set_path, inputs_.tempo, next_clip_id_, inputs_.warp_pairs);
            finish_clip(slot, clip, placement);
            ++build_.tracks_created;
            if (stem.stem_type == StemType::FULL_MIX)
            {
                switch_off(slot.track);
            }
        }
        for (const MidiAssignment& assignment : wanted.midi)
        {
            if (!files_.exists(assignment.path))
            {
                warn_no_clip(assignment.path, "the file does not exist");
                continue;
            }
            const ClipSlot slot = slot_in_track(parts_.tracks, assignment.track_name, TrackKind::midi,
                                                "MidiClip", midi_prototype);
            if (!slot.missing.empty())
            {
                warn_no_clip(assignment.path, slot.missing);
                continue;
            }
            const pugi::xml_node clip = append_midi_clip(
                slot.events, slot.prototype, files_.read_midi(assignment.path), assignment.stem_type,
                inputs_.tempo, next_clip_id_,
                static_cast<double>(models::beats_per_bar_of(inputs_.manifest.time_signature)));
            finish_clip(slot, clip, placement);
            ++build_.midi_tracks_created;
        }
    }

    // Runs once per clip built, so skipped files use up no number. Consecutive numbers keep the
    // identifier ranges inside clips apart: by clip_identifier_offset, clip 6000 is shifted by
    // 61000000 and clip 6001 by 61010000.
    void finish_clip(const ClipSlot& slot, pugi::xml_node clip, Placement placement)
    {
        next_clip_id_ = checked_sum(next_clip_id_, 1);
        if (placement == Placement::replace_track_clips)
        {
            // The old clips go only after the copy is made, since the prototype may be one of
            // them.
            keep_only(slot.events, clip);
        }
    }

    const LiveSetInputs& inputs_;
    const ClipFiles& files_;
    LiveSetParts parts_;
    std::int64_t next_clip_id_ = 0;
    LiveSetBuild build_;
};

} // namespace

ClipFiles files_on_disk()
{
    // The functions are given in the order of the ClipFiles fields: exists, stem_facts, read_midi.
    return {[](const fs::path& path) { return fs::exists(path); }, read_stem_facts,
            [](const fs::path& path) { return midi::read_midi_file(path); }};
}

LiveSetBuild build_live_set(pugi::xml_document& document, const LiveSetInputs& inputs, const ClipFiles& files)
{
    // Done before shaping, so tracks and clips copied from the template inherit the stripped
    // attributes.
    apply_version(document.document_element(), inputs.ableton_version);
    return SetShaper(document, inputs, files).shape();
}

} // namespace ferrow::als
