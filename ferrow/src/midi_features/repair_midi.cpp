/*
 * Detects one key for the whole file, then walks the non-drum instruments twice each: first for
 * notes outside that key, then for overlapping notes of equal pitch. Findings go into the shared
 * result whether or not changes are applied, while notes are altered only when applying. The
 * possibly changed file is then handed to the writer, which decides whether anything reaches the
 * disk.
 */
#include "midi_features/repair_midi.hpp"

#include "midi/midi_reader.hpp"
#include "midi_features/key_detection.hpp"
#include "midi_features/midi_feature_run.hpp"
#include "models/feature_run.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace ferrow::features
{
namespace
{

// A later note of the same pitch may start this long before an earlier one ends.
constexpr double overlap_tolerance_seconds = 0.001;

// Describes the note as it is at the time of the call, with its start rounded to milliseconds, so
// 1.23456 is reported as 1.235.
models::Json issue_detail(const midi::Instrument& instrument, const midi::Note& note, const char* issue)
{
    return {{"instrument", instrument.name},
            {"pitch", note.pitch},
            {"note_name", note_name(note.pitch)},
            {"time", std::nearbyint(note.start * 1000.0) / 1000.0},
            {"issue", issue}};
}

void flag_out_of_key_notes(midi::Instrument& instrument, const Key& key, bool apply,
                           models::MIDIRepairResult& result)
{
    for (midi::Note& note : instrument.notes)
    {
        if (key.contains(note.pitch))
            continue;
        ++result.notes_flagged;
        // Taken before the pitch changes, so the detail names the original note and "repaired_to"
        // the new one.
        models::Json detail = issue_detail(instrument, note, "out_of_key");
        const int snapped = _snap_to_scale(note.pitch, key);
        // In B major, pitch 0 is nearest to -1, which is no MIDI pitch, so the note stays and the
        // detail says why.
        if (apply && snapped >= 0 && snapped <= 127)
        {
            note.pitch = snapped;
            detail["repaired_to"] = note_name(snapped);
            ++result.notes_repaired;
        }
        else if (apply)
        {
            detail["repair_skipped"] =
                "the nearest scale tone " + note_name(snapped) + " is outside the MIDI range";
        }
        result.details.push_back(std::move(detail));
    }
}

void flag_stacked_notes(midi::Instrument& instrument, bool apply, models::MIDIRepairResult& result)
{
    std::vector<int> pitches; // in order of first appearance
    // The pointers refer into instrument.notes, so no note may be added or removed while the
    // groups are in use.
    std::map<int, std::vector<midi::Note*>> by_pitch;
    for (midi::Note& note : instrument.notes)
    {
        auto& group = by_pitch[note.pitch];
        if (group.empty())
            pitches.push_back(note.pitch);
        group.push_back(&note);
    }
    for (const int pitch : pitches)
    {
        std::vector<midi::Note*>& group = by_pitch[pitch];
        // Sorting by start makes neighbours comparable; the stable sort keeps notes with equal
        // starts in file order.
        std::stable_sort(group.begin(), group.end(),
                         [](const midi::Note* a, const midi::Note* b) { return a->start < b->start; });
        for (std::size_t i = 1; i < group.size(); ++i)
        {
            midi::Note& earlier = *group[i - 1];
            const midi::Note& later = *group[i];
            // An earlier note ending at 1.0005 with the next starting at 1.0 passes; one ending at
            // 1.2 is flagged and, when applying, cut to 1.0.
            if (earlier.end - later.start <= overlap_tolerance_seconds)
                continue;
            result.details.push_back(issue_detail(instrument, later, "stacked_overlap"));
            if (apply)
            {
                earlier.end = later.start;
                ++result.stacked_chords_fixed;
            }
        }
    }
}

} // namespace

models::MIDIRepairResult repair_midi(const std::filesystem::path& midi_path,
                                     const std::filesystem::path& output_folder,
                                     const config::TavrinPrepConfig& config, bool apply)
{
    midi::MidiFile file = midi::read_midi_file(midi_path);
    const Key key = _detect_key(file);
    models::MIDIRepairResult result;
    result.input_path = midi_path;
    result.key_detected = key.text();
    for (midi::Instrument& instrument : file.instruments)
    {
        if (instrument.is_drum)
            continue;
        // The key pass comes first because a moved note can land on a pitch already sounding, and
        // the stacked pass then sees that new overlap.
        flag_out_of_key_notes(instrument, key, apply, result);
        flag_stacked_notes(instrument, apply, result);
    }
    result.output_path = write_applied_midi(file, midi_path, output_folder, "repaired", apply, config);
    return result;
}

std::pair<models::MIDIRepairResult, models::FeatureInvocation>
run_repair_midi(const std::filesystem::path& midi_path, const config::TavrinPrepConfig& config, bool apply)
{
    return models::run_feature(
        {"repair_midi", "repair-midi", "midi_repair.json"}, apply ? "apply" : "report", config,
        models::MIDIRepairResult{}, [&] { return repair_midi(midi_path, config.midi_dir(), config, apply); },
        [](const models::MIDIRepairResult& result)
        {
            // The last two counts rise only when applying, so a report run shows them as 0;
            // overlaps it finds appear only in the details.
            return fmt::format("Key: {}, {} flagged, {} repaired, {} stacked fixed", result.key_detected,
                               result.notes_flagged, result.notes_repaired, result.stacked_chords_fixed);
        });
}

} // namespace ferrow::features
