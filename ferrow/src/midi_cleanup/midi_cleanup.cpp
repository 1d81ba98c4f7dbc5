/*
 * Cleans a MIDI file in memory and writes the result. cleanup_midi loads the file, then drops
 * empty instruments, short notes and duplicates, shifts what remains if asked, and saves unless it
 * is a dry run. The steps change the same MidiFile in turn, so their order decides what each one
 * sees and counts.
 */
#include "midi_cleanup/midi_cleanup.hpp"

#include "files/output_folder.hpp"
#include "midi/midi_writer.hpp"
#include "midi_cleanup/midi_resilient_loader.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace ferrow::midi_cleanup
{
namespace
{

// Durations read through a tempo map carry rounding noise; a note of exactly the minimum stays.
constexpr double duration_tolerance_seconds = 1e-9;
constexpr double duplicate_step_seconds = 0.0001;

template <typename Item, typename Predicate>
std::int64_t erase_counted(std::vector<Item>& items, Predicate&& predicate)
{
    return static_cast<std::int64_t>(std::erase_if(items, std::forward<Predicate>(predicate)));
}

// Rounds to the nearest step: 0.49996 s and 0.50004 s both give 5000, but 0.50006 s gives 5001.
// Closeness alone is thus not enough; two times must round to the same step.
std::int64_t duplicate_step(double seconds)
{
    return static_cast<std::int64_t>(std::nearbyint(seconds / duplicate_step_seconds));
}

} // namespace

std::string cleaned_midi_name(models::StemType stem_type)
{
    const bool song_wide = stem_type == models::StemType::OTHER || stem_type == models::StemType::FULL_MIX;
    const std::string base = song_wide ? "midi_song" : "midi_" + std::string(models::to_string(stem_type));
    return base + ".cleaned.mid";
}

std::int64_t remove_empty_instruments(midi::MidiFile& file)
{
    return erase_counted(file.instruments,
                         [](const midi::Instrument& instrument) { return instrument.notes.empty(); });
}

std::int64_t remove_short_notes(midi::MidiFile& file, double min_seconds)
{
    std::int64_t removed = 0;
    for (midi::Instrument& instrument : file.instruments)
        removed += erase_counted(instrument.notes, [&](const midi::Note& note)
                                 { return note.duration() < min_seconds - duration_tolerance_seconds; });
    return removed;
}

std::int64_t remove_duplicate_notes(midi::MidiFile& file)
{
    std::int64_t removed = 0;
    for (midi::Instrument& instrument : file.instruments)
    {
        // A fresh set per instrument, so the same note in two instruments is kept in both.
        // Velocity is not in the key, so notes differing only in velocity count as duplicates.
        std::set<std::tuple<int, std::int64_t, std::int64_t>> seen;
        removed += erase_counted(
            instrument.notes,
            [&](const midi::Note& note) {
                // emplace reports false when the key is already present, which marks the note for
                // removal. The set is captured by reference, so copies of the predicate made by
                // the algorithm still share it.
                return !seen.emplace(note.pitch, duplicate_step(note.start), duplicate_step(note.end)).second;
            });
    }
    return removed;
}

std::int64_t shift_earlier(midi::MidiFile& file, double offset_seconds)
{
    std::int64_t removed = 0;
    for (midi::Instrument& instrument : file.instruments)
    {
        for (midi::Note& note : instrument.notes)
        {
            // With an offset of 2 s, a note from 1.5 to 3.0 becomes 0 to 1.0, and one from 0.5 to
            // 2.0 ends at 0 and is removed below. Clamping the start matters because the writer
            // rejects negative times.
            note.start = std::max(0.0, note.start - offset_seconds);
            note.end -= offset_seconds;
        }
        removed += erase_counted(instrument.notes, [](const midi::Note& note) { return note.end <= 0.0; });
        for (midi::ControlChange& change : instrument.control_changes)
            change.time -= offset_seconds;
        // An event landing exactly on 0 stays. These removals are not part of the returned count.
        std::erase_if(instrument.control_changes,
                      [](const midi::ControlChange& change) { return change.time < 0.0; });
        for (midi::PitchBend& bend : instrument.pitch_bends)
            bend.time -= offset_seconds;
        std::erase_if(instrument.pitch_bends, [](const midi::PitchBend& bend) { return bend.time < 0.0; });
    }
    return removed;
}

models::MIDICleanupResult cleanup_midi(const std::filesystem::path& input_path,
                                       const std::filesystem::path& output_path, double offset_seconds,
                                       double tempo_bpm, const config::TavrinPrepConfig& config)
{
    models::MIDICleanupResult result;
    result.input_path = input_path;
    result.output_path = output_path;
    // A skipped file returns with just its paths filled in; force overrides the skip.
    if (config.skip_existing && !config.force && std::filesystem::exists(result.output_path))
        return result;

    auto [file, warnings] = _load_midi_resilient(input_path);
    result.warnings = std::move(warnings);
    const std::size_t instruments = file.instruments.size();
    result.tracks_removed = remove_empty_instruments(file);
    // Counted before notes are removed, so an instrument emptied by a later step remains in the
    // file and in this number.
    result.tracks_kept = static_cast<std::int64_t>(instruments) - result.tracks_removed;
    // Runs before the shift, so lengths are the original ones: with a 50 ms minimum and a 2 s
    // offset, a note from 1.5 to 2.01 stays, although the shift leaves 10 ms of it.
    result.notes_removed_short = remove_short_notes(file, config.min_note_ms / 1000.0);
    result.notes_removed_duplicate = remove_duplicate_notes(file);
    if (config.align_downbeat && offset_seconds > 0.0)
    {
        result.notes_removed_pre_offset = shift_earlier(file, offset_seconds);
        result.offset_applied = offset_seconds;
    }
    result.tempo_set = tempo_bpm;

    // A dry run still loads the file and fills in the counts; only the folder and file are not
    // created.
    if (!config.dry_run)
    {
        files::create_output_folder(output_path.parent_path());
        midi::write_midi_file(result.output_path, file);
    }
    return result;
}

} // namespace ferrow::midi_cleanup
