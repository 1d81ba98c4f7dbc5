// One streamed read of a song's audio files, several at a time, with everything the trim and the
// tempo analysis read from them, so that no file is decoded twice for the two: each file's sound
// start, the rhythm source's envelopes and the full mix's pitch signal for the harmony cue.
#pragma once

#include "analysis/downbeat_harmony.hpp"
#include "analysis/rhythm_envelopes.hpp"
#include "models/models.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

namespace ferrow::bpm_detection
{

struct ReadFile
{
    std::filesystem::path path;
    std::optional<double> sound_start; // as detect_sound_start
    std::exception_ptr failure;        // why the file could not be read; then nothing else is set
};

struct SongPass
{
    // The stems in inventory order, then the full mix; only the rhythm source and the full mix
    // unless every file was asked for.
    std::vector<ReadFile> files;
    // Of the preferred rhythm source (select_rhythm_source), when it could be read.
    std::filesystem::path rhythm_source_path;
    std::optional<SourceSignal> rhythm_source;
    // Of the full mix when it is not the rhythm source (as the rhythm source's own otherwise).
    std::optional<downbeat::PitchSignal> full_mix;

    // The earliest sound start of the files read; none when no file has sound or one could not be
    // read.
    std::optional<double> earliest_sound_start() const;
};

// Reads the song; `every_file` asks for the sound start of every audio file, not only of those the
// tempo analysis reads: the rhythm source, and the full mix for the harmony cue of beat 1 when
// `detect_downbeat`. Reading errors are kept per file, never thrown.
SongPass read_song(const models::ProjectInventory& inventory, bool every_file, bool detect_downbeat = true);

} // namespace ferrow::bpm_detection
