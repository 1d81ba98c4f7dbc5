#include "export/als/midi_clip.hpp"

#include "export/als/clip_copy.hpp"
#include "export/als/live_xml.hpp"
#include "export/als/track_catalog.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace ferrow::als
{
namespace
{

// Lower bound for a written duration, so a note whose end equals its start still gets a length
// above zero.
constexpr double shortest_note_beats = 1e-06;

void remove_children(pugi::xml_node node)
{
    while (node.first_child())
    {
        node.remove_child(node.first_child());
    }
}

// Merges the notes of all instruments, so which instrument a note came from is lost. The map's
// ordering yields the ascending pitches, and the stable sort leaves notes with equal start and end
// in file order.
std::map<int, std::vector<midi::Note>> notes_by_pitch(const midi::MidiFile& file)
{
    std::map<int, std::vector<midi::Note>> by_pitch;
    for (const midi::Instrument& instrument : file.instruments)
    {
        for (const midi::Note& note : instrument.notes)
        {
            by_pitch[note.pitch].push_back(note);
        }
    }
    for (auto& [pitch, notes] : by_pitch)
    {
        std::stable_sort(notes.begin(), notes.end(),
                         [](const midi::Note& a, const midi::Note& b)
                         { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    }
    return by_pitch;
}

void append_note(pugi::xml_node list, const midi::Note& note, double beats_per_second, std::int64_t note_id)
{
    pugi::xml_node event = list.append_child("MidiNoteEvent");
    // At 120 BPM there are 2 beats per second, so a note from 1.5 s to 2.0 s gets time 3.0 and
    // duration 1.0.
    const double duration = std::max(note.duration() * beats_per_second, shortest_note_beats);
    event.append_attribute("Time").set_value(decimal_text(note.start * beats_per_second).c_str());
    event.append_attribute("Duration").set_value(decimal_text(duration).c_str());
    event.append_attribute("Velocity").set_value(integer_text(note.velocity).c_str());
    event.append_attribute("VelocityDeviation").set_value("0");
    event.append_attribute("OffVelocity").set_value("0");
    event.append_attribute("Probability").set_value("1");
    event.append_attribute("IsEnabled").set_value("true");
    event.append_attribute("NoteId").set_value(integer_text(note_id).c_str());
}

// Rewrites the notes inside `notes` (the clip's `Notes` element); returns the next unused note id.
std::int64_t write_key_tracks(pugi::xml_node notes, const midi::MidiFile& file, double beats_per_second)
{
    pugi::xml_node key_tracks = notes.child("KeyTracks");
    remove_children(key_tracks);
    // Key track ids start at 0 but note ids at 1. Three notes on pitch 60 and two on pitch 64 give
    // key tracks 0 and 1, note ids 1 to 3 and 4 to 5, and a return value of 6.
    std::int64_t key_track_id = 0;
    std::int64_t note_id = 1;
    for (const auto& [pitch, pitch_notes] : notes_by_pitch(file))
    {
        pugi::xml_node key_track = key_tracks.append_child("KeyTrack");
        key_track.append_attribute("Id").set_value(integer_text(key_track_id++).c_str());
        pugi::xml_node list = key_track.append_child("Notes");
        for (const midi::Note& note : pitch_notes)
        {
            append_note(list, note, beats_per_second, note_id++);
        }
        key_track.append_child("MidiKey").append_attribute("Value").set_value(integer_text(pitch).c_str());
    }
    return note_id;
}

void write_notes(pugi::xml_node clip, const midi::MidiFile& file, double beats_per_second)
{
    pugi::xml_node notes = clip.child("Notes");
    // Leaves before anything is changed, so the notes and their id counter stay consistent with
    // each other.
    if (!notes.child("KeyTracks"))
    {
        return;
    }
    const std::int64_t next_note_id = write_key_tracks(notes, file, beats_per_second);
    // Per-note events and probability groups were copied with the prototype and would otherwise
    // outlive the notes removed above.
    remove_children(child_at(notes, "PerNoteEventStore/EventLists"));
    remove_children(notes.child("NoteProbabilityGroups"));
    set_value(notes, "ProbabilityGroupIdGenerator/NextId", "1");
    set_value(notes, "NoteIdGenerator/NextId", integer_text(next_note_id));
}

} // namespace

double midi_clip_end(const midi::MidiFile& file, double tempo, double beats_per_bar)
{
    double last_end = 0.0;
    for (const midi::Instrument& instrument : file.instruments)
    {
        for (const midi::Note& note : instrument.notes)
        {
            last_end = std::max(last_end, note.end);
        }
    }
    const double beats = last_end * tempo / 60.0;
    if (!(beats > 0.0))
    {
        return beats_per_bar;
    }
    return std::max(beats_per_bar, std::ceil(beats / beats_per_bar) * beats_per_bar);
}

pugi::xml_node append_midi_clip(pugi::xml_node parent, pugi::xml_node prototype, const midi::MidiFile& file,
                                models::StemType type, double tempo, std::int64_t clip_id,
                                double beats_per_bar)
{
    if (!prototype.child("Notes"))
    {
        throw std::runtime_error("the template's MIDI clip has no Notes element");
    }
    pugi::xml_node clip = append_clip_copy(parent, prototype, clip_id);
    set_clip_span(clip, midi_clip_end(file, tempo, beats_per_bar));
    set_clip_look(clip, midi_clip_name(type), track_colour(type));
    write_notes(clip, file, tempo / 60.0);
    set_value(clip, "BankSelectCoarse", "-1");
    set_value(clip, "BankSelectFine", "-1");
    const std::int64_t program = file.instruments.empty() ? -1 : file.instruments.front().program;
    set_value(clip, "ProgramChange", integer_text(program));
    return clip;
}

} // namespace ferrow::als
