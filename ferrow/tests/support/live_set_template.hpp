#pragma once

// Small Live Set templates written by the tests: gzip XML with the structure a Live-authored set
// has where the export relies on it (tracks named after stem kinds, arrangement clips, the tempo
// with its automation envelope, identifiers and NextPointeeId), and nothing else.

#include "export/als/gzip_codec.hpp"
#include "files/whole_file.hpp"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace ferrow::als::test
{

// Filled by position in audio(), midi() and standard_template(), which leave out trailing members
// so that those keep their defaults. Reordering the members would silently change what those
// braces mean.
struct TemplateTrack
{
    // Becomes the XML element name unchanged and is compared by exact text, so any other spelling
    // gives a track without clip or tempo.
    std::string tag = "AudioTrack"; // AudioTrack, MidiTrack, GroupTrack, ReturnTrack or MasterTrack
    std::string name;
    // Has no effect on groups, returns and the master, because append_track() looks at it only for
    // audio and MIDI tracks.
    bool with_clip = false;     // an arrangement clip of the track's kind
    // Written as given, without a check that the group exists. Track identifiers count from 8 in
    // list order, so a child of the third track takes 10.
    std::int64_t group_id = -1; // TrackGroupId
};

inline TemplateTrack audio(std::string name, bool with_clip = false)
{
    return {"AudioTrack", std::move(name), with_clip};
}

inline TemplateTrack midi(std::string name, bool with_clip = false)
{
    return {"MidiTrack", std::move(name), with_clip};
}

struct TemplateSpec
{
    std::vector<TemplateTrack> tracks;
    std::string minor_version = "12.0_12120";
    std::string creator = "Ableton Live 12.1.11";
    // Each one takes two identifiers, an automation and a modulation target, on every track
    // including returns and the master. Zero leaves the mixer with its fixed controls.
    int parameters_per_track = 1; // automatable parameters in each track's mixer: the template's bulk
};

// Builds the document; every identifier is unique and NextPointeeId lies above them all.
class TemplateBuilder
{
public:
    // Keeps a reference and no copy, so the specification must outlive the builder.
    explicit TemplateBuilder(const TemplateSpec& spec) : spec_(spec) {}

    // The counter is not reset here: a second call on the same builder gives the same structure
    // with higher identifiers.
    std::string xml()
    {
        pugi::xml_document document;
        pugi::xml_node root = document.append_child("Ableton");
        root.append_attribute("MajorVersion").set_value("5");
        root.append_attribute("MinorVersion").set_value(spec_.minor_version.c_str());
        root.append_attribute("SchemaChangeCount").set_value("4");
        root.append_attribute("Creator").set_value(spec_.creator.c_str());
        root.append_attribute("Revision").set_value("abc");
        pugi::xml_node live_set = root.append_child("LiveSet");
        live_set.append_attribute("SelectedToolPanel").set_value("1");
        // Added now to hold its place ahead of the tracks, with a provisional 0. The real number
        // is known only after the last track, and the node handle lets it be filled in then.
        pugi::xml_node next_pointee_id = value(live_set, "NextPointeeId", "0");
        value(live_set, "OverwriteProtectionNumber", "2816");
        pugi::xml_node tracks = live_set.append_child("Tracks");
        // Tracks count from 8 and everything made by with_id() from 20, so twelve tracks (8 to 19)
        // fit before the two ranges meet. The standard template uses 8 to 15.
        std::int64_t track_id = 8;
        for (const TemplateTrack& track : spec_.tracks)
        {
            append_track(tracks, track, track_id++);
        }
        // next_id_ is the first number not handed out. In the standard template the six tracks
        // with clips take five each (20 to 49), the return four (50 to 53), and the master four
        // plus its tempo target and envelope (54 to 59), which gives 60.
        next_pointee_id.attribute("Value").set_value(std::to_string(next_id_).c_str());
        std::ostringstream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        // The declaration is already in the stream with its encoding; without
        // format_no_declaration pugixml would write a second one.
        document.save(text, "\t", pugi::format_indent | pugi::format_no_declaration);
        return text.str();
    }

private:
    // Returns the new child so that a caller can fill it further or change its Value later.
    // pugixml copies the text, so temporaries from std::to_string are fine here.
    static pugi::xml_node value(pugi::xml_node parent, const char* name, const std::string& text)
    {
        pugi::xml_node node = parent.append_child(name);
        node.append_attribute("Value").set_value(text.c_str());
        return node;
    }

    // Numbers follow the order of creation, so moving a call shifts every later identifier.
    pugi::xml_node with_id(pugi::xml_node parent, const char* name)
    {
        pugi::xml_node node = parent.append_child(name);
        node.append_attribute("Id").set_value(std::to_string(next_id_++).c_str());
        return node;
    }

    void append_name(pugi::xml_node track, const std::string& name)
    {
        pugi::xml_node names = track.append_child("Name");
        value(names, "EffectiveName", name);
        value(names, "UserName", name);
        value(names, "Annotation", "");
    }

    void append_mixer(pugi::xml_node chain, bool master)
    {
        pugi::xml_node mixer = chain.append_child("Mixer");
        pugi::xml_node volume = mixer.append_child("Volume");
        value(volume, "Manual", "1");
        value(with_id(volume, "AutomationTarget"), "LockEnvelope", "0");
        pugi::xml_node speaker = mixer.append_child("Speaker");
        value(speaker, "Manual", "true");
        with_id(speaker, "AutomationTarget");
        for (int i = 0; i < spec_.parameters_per_track; ++i)
        {
            pugi::xml_node parameter = mixer.append_child("Send");
            value(parameter, "Manual", "0.0003162277571");
            with_id(parameter, "AutomationTarget");
            with_id(parameter, "ModulationTarget");
        }
        if (master)
        {
            pugi::xml_node tempo = mixer.append_child("Tempo");
            value(tempo, "Manual", "120");
            tempo_target_ = next_id_;
            with_id(tempo, "AutomationTarget");
            pugi::xml_node signature = mixer.append_child("TimeSignature");
            value(signature, "Manual", "201");
            time_signature_target_ = next_id_;
            with_id(signature, "AutomationTarget");
        }
    }

    // The master's tempo and time signature envelopes, each holding Live's initial event.
    void append_tempo_envelope(pugi::xml_node track)
    {
        pugi::xml_node envelopes = track.append_child("AutomationEnvelopes").append_child("Envelopes");
        for (const auto& [target, kind, initial] : {std::tuple{tempo_target_, "FloatEvent", "120"},
                                                    std::tuple{time_signature_target_, "EnumEvent", "201"}})
        {
            pugi::xml_node envelope = with_id(envelopes, "AutomationEnvelope");
            value(envelope.append_child("EnvelopeTarget"), "PointeeId", std::to_string(target));
            pugi::xml_node event =
                envelope.append_child("Automation").append_child("Events").append_child(kind);
            event.append_attribute("Id").set_value("0");
            event.append_attribute("Time").set_value("-63072000");
            event.append_attribute("Value").set_value(initial);
        }
    }

    // The part that audio and MIDI clips have in common. CurrentStart repeats the Time of 16 that
    // both callers set on the clip element.
    void append_clip_span(pugi::xml_node clip)
    {
        value(clip, "LomId", "0");
        value(clip, "CurrentStart", "16");
        value(clip, "CurrentEnd", "32");
        pugi::xml_node loop = clip.append_child("Loop");
        // All six fields get 16, so LoopStart equals LoopEnd. The clip's length has to come from
        // CurrentStart and CurrentEnd: 32 - 16 = 16.
        for (const char* name :
             {"LoopStart", "LoopEnd", "StartRelative", "OutMarker", "HiddenLoopStart", "HiddenLoopEnd"})
        {
            value(loop, name, "16");
        }
        value(loop, "LoopOn", "false");
        value(clip, "Name", "Template clip");
        value(clip, "Color", "1");
        pugi::xml_node signature = clip.append_child("TimeSignature").append_child("TimeSignatures");
        // The one identifier a clip takes from the shared counter, so adding a clip to a track
        // moves the numbers of all later tracks.
        value(with_id(signature, "RemoteableTimeSignature"), "Numerator", "4");
        pugi::xml_node scroller = clip.append_child("ScrollerTimePreserver");
        value(scroller, "LeftTime", "16");
        value(scroller, "RightTime", "32");
        value(clip, "FreezeStart", "3");
        value(clip, "FreezeEnd", "3");
        value(clip, "IsWarped", "false");
        value(clip, "TakeId", "7");
    }

    void append_audio_clip(pugi::xml_node events)
    {
        pugi::xml_node clip = events.append_child("AudioClip");
        clip.append_attribute("Id").set_value("0");
        clip.append_attribute("Time").set_value("16");
        append_clip_span(clip);
        pugi::xml_node sample = clip.append_child("SampleRef");
        // The paths and the size are plain text; no such sample is created.
        pugi::xml_node file = sample.append_child("FileRef");
        value(file, "RelativePathType", "3");
        value(file, "RelativePath", "Samples/Imported/old.wav");
        value(file, "Path", "/Users/someone/Music/old.wav");
        value(file, "Type", "1");
        value(file, "OriginalFileSize", "1234");
        value(sample, "LastModDate", "1");
        value(sample, "DefaultDuration", "10");
        value(sample, "DefaultSampleRate", "44100");
        pugi::xml_node markers = clip.append_child("WarpMarkers");
        // Eight seconds cover 16 beats, which is 2 beats a second or 120 BPM, in line with the
        // template's tempo, and 16 beats is also the clip's length.
        for (const auto& [id, seconds, beat] : {std::tuple{"0", "0", "0"}, std::tuple{"1", "8", "16"}})
        {
            pugi::xml_node marker = markers.append_child("WarpMarker");
            marker.append_attribute("Id").set_value(id);
            marker.append_attribute("SecTime").set_value(seconds);
            marker.append_attribute("BeatTime").set_value(beat);
        }
        for (const char* flag : {"MarkersGenerated", "IsSongTempoLeader", "AutoWarpPending", "WasMuted"})
        {
            value(clip, flag, "true");
        }
    }

    void append_midi_clip(pugi::xml_node events)
    {
        pugi::xml_node clip = events.append_child("MidiClip");
        clip.append_attribute("Id").set_value("0");
        clip.append_attribute("Time").set_value("16");
        clip.append_attribute("SelectedGeneratorName").set_value("Rhythm");
        append_clip_span(clip);
        pugi::xml_node notes = clip.append_child("Notes");
        pugi::xml_node key_track = notes.append_child("KeyTracks").append_child("KeyTrack");
        key_track.append_attribute("Id").set_value("0");
        // The event has no pitch of its own; it comes from the MidiKey of the key track around it.
        pugi::xml_node note = key_track.append_child("Notes").append_child("MidiNoteEvent");
        note.append_attribute("Time").set_value("0");
        note.append_attribute("Duration").set_value("1");
        note.append_attribute("Velocity").set_value("100");
        value(key_track, "MidiKey", "60");
        notes.append_child("PerNoteEventStore").append_child("EventLists").append_child("PerNoteEventList");
        notes.append_child("NoteProbabilityGroups").append_child("NoteProbabilityGroup");
        value(notes.append_child("ProbabilityGroupIdGenerator"), "NextId", "5");
        value(notes.append_child("NoteIdGenerator"), "NextId", "2");
        value(clip, "BankSelectCoarse", "3");
        value(clip, "BankSelectFine", "3");
        value(clip, "ProgramChange", "9");
        // Can follow the child elements because pugixml keeps attributes apart from children and
        // writes this one into the start tag too.
        clip.append_attribute("SelectedTransformationName").set_value("Arpeggiate");
    }

    void append_track(pugi::xml_node tracks, const TemplateTrack& spec, std::int64_t track_id)
    {
        pugi::xml_node track = tracks.append_child(spec.tag.c_str());
        track.append_attribute("Id").set_value(std::to_string(track_id).c_str());
        value(track, "LomId", "0");
        append_name(track, spec.name);
        value(track, "TrackGroupId", std::to_string(spec.group_id));
        const bool master = spec.tag == "MasterTrack";
        pugi::xml_node chain = track.append_child("DeviceChain");
        // The mixer comes before the envelope because it sets tempo_target_ for the master.
        append_mixer(chain, master);
        if (master)
        {
            append_tempo_envelope(track);
        }
        pugi::xml_node sequencer = chain.append_child("MainSequencer");
        if (spec.tag == "AudioTrack")
        {
            // Audio events hang under Sample and MIDI events under ClipTimeable. The empty Events
            // element is written even without a clip, so the path to it exists in every audio and
            // MIDI track.
            pugi::xml_node events =
                sequencer.append_child("Sample").append_child("ArrangerAutomation").append_child("Events");
            if (spec.with_clip)
            {
                append_audio_clip(events);
            }
        }
        if (spec.tag == "MidiTrack")
        {
            pugi::xml_node events = sequencer.append_child("ClipTimeable")
                                        .append_child("ArrangerAutomation")
                                        .append_child("Events");
            if (spec.with_clip)
            {
                append_midi_clip(events);
            }
        }
    }

    const TemplateSpec& spec_;
    std::int64_t next_id_ = 20;
    std::int64_t tempo_target_ = 0;
    std::int64_t time_signature_target_ = 0;
};

inline std::string template_xml(const TemplateSpec& spec)
{
    return TemplateBuilder(spec).xml();
}

inline std::string template_bytes(const TemplateSpec& spec)
{
    return gzip(template_xml(spec));
}

// Hands the path back so that a test can write the template and use its location in one
// expression.
inline std::filesystem::path write_template(const std::filesystem::path& path, const TemplateSpec& spec)
{
    files::write_whole_bytes(path, template_bytes(spec));
    return path;
}

// The Drums, Bass, FX and Other audio tracks, MIDI Drums and MIDI FX, a return and the master,
// each audio and MIDI track with a clip of its kind.
inline TemplateSpec standard_template()
{
    TemplateSpec spec;
    // The return and the master name only tag and label, so they have no clip and group -1. With
    // the master last, its tempo target is numbered after all other tracks.
    spec.tracks = {audio("Drums", true),        audio("Bass", true),      audio("FX", true),
                   audio("Other", true),        midi("MIDI Drums", true), midi("MIDI FX", true),
                   {"ReturnTrack", "A-Reverb"}, {"MasterTrack", "Master"}};
    return spec;
}

} // namespace ferrow::als::test
