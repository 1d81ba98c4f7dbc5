// Cleanup of a song's MIDI files: drops empty instruments, short and duplicate notes, and shifts
// everything by the trim offset of the audio so MIDI and stems stay aligned. Nothing moves onto a grid.
#pragma once

#include "midi/midi_file.hpp"
#include "models/config.hpp"
#include "models/models.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ferrow::midi_cleanup
{

// "midi_song.cleaned.mid" for OTHER and FULL_MIX, else "midi_{stem type}.cleaned.mid".
std::string cleaned_midi_name(models::StemType stem_type);

// Cleans one file into `output_path` (the caller names it, normally the MIDI folder joined with
// cleaned_midi_name). Unreadable MIDI raises midi::MidiError; a failure to write the cleaned file
// raises files::OutputLocationError.
models::MIDICleanupResult cleanup_midi(const std::filesystem::path& input_path,
                                       const std::filesystem::path& output_path, double offset_seconds,
                                       double tempo_bpm, const config::TavrinPrepConfig& config);

// The cleanup steps on a file in memory; each returns how many instruments or notes it removed.
std::int64_t remove_empty_instruments(midi::MidiFile& file);
std::int64_t remove_short_notes(midi::MidiFile& file, double min_seconds);
// Notes of one instrument with the same pitch whose start and end fall on the same 0.1 ms step.
std::int64_t remove_duplicate_notes(midi::MidiFile& file);
// Moves notes, control changes and pitch bends `offset_seconds` earlier; the count is of notes
// that ended at or before 0. The tempo map, signatures and texts stay where they are.
std::int64_t shift_earlier(midi::MidiFile& file, double offset_seconds);

} // namespace ferrow::midi_cleanup
