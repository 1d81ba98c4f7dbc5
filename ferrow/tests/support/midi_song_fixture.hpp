#pragma once

// Small MIDI songs written with the real writer for the cleanup and feature tests.

#include "midi/midi_reader.hpp"
#include "midi/midi_writer.hpp"
#include "models/config.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace ferrow::midi::test
{

inline Instrument instrument(std::string name, std::vector<Note> notes, bool is_drum = false)
{
    Instrument result;
    result.name = std::move(name);
    result.notes = std::move(notes);
    result.is_drum = is_drum;
    return result;
}

// At 1000 ticks per quarter note and 120 BPM every half millisecond is a whole tick, so times
// given in milliseconds survive the file unchanged.
inline MidiFile song(std::vector<Instrument> instruments)
{
    MidiFile file;
    file.resolution = 1000;
    file.instruments = std::move(instruments);
    return file;
}

inline std::filesystem::path write_song(const std::filesystem::path& folder, const std::string& name,
                                        const MidiFile& file)
{
    const std::filesystem::path path = folder / name;
    write_midi_file(path, file);
    return path;
}

// The configuration of a run whose song folder is `folder`.
inline config::TavrinPrepConfig config_for(const std::filesystem::path& folder)
{
    config::TavrinPrepConfig config;
    config.source_dir = folder;
    return config;
}

} // namespace ferrow::midi::test
