// The cues for beat 1 that an export carries beyond its rhythm source: the harmony of the full mix,
// the notes of the bass stem and the MIDI files.
#pragma once

#include "analysis/downbeat_cues.hpp"
#include "analysis/downbeat_harmony.hpp"
#include "midi/midi_file.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ferrow::downbeat
{

// The weights of every cue in the combination, measured on generated songs of many grooves (a kick
// on every beat, kicks on 1 and 3, boom-bap, half-time, syncopated, 3/4, with and without pickup and
// leading silence) and on rendered songs: no weighting that trusts one cue more did better there.
inline constexpr double kick_weight = 1.0;
inline constexpr double first_hit_weight = 1.0;
inline constexpr double harmony_weight = 1.0;
inline constexpr double bass_weight = 1.0;
inline constexpr double midi_weight = 2.0;

// What the rhythm analysis hands on: its tracked beats (seconds), tempo, onset envelope and the
// time of its first sound.
struct RhythmEvidence
{
    std::span<const double> beat_times;
    double bpm = 0.0;
    std::span<const float> onset_envelope;
    double frame_rate = 0.0;
    double sound_start = 0.0;
    // The full mix as the run already read it (as the rhythm source or in its song pass); without it
    // the file is decoded for the harmony cue.
    const PitchSignal* full_mix = nullptr;
};

// What became of the MIDI files, for the report.
struct MidiCheck
{
    std::size_t files_read = 0;
    std::size_t files_used = 0; // read, and at a tempo that agrees with the audio
    double offset_seconds = 0.0;
    double fit = 0.0;
    bool trusted = false; // the shifted notes fall on the audio's onsets (fit >= min_midi_fit)
};

// One value per tracked beat, from which a cue's phase scores follow once the bar length is known.
struct BeatSeries
{
    std::string name;
    std::vector<double> per_beat;
    double weight = 0.0;
};

Cue cue_of(const BeatSeries& series, std::size_t beats_per_bar);

struct InventoryEvidence
{
    std::vector<BeatSeries> pitch;    // "harmony" or "bass", where the pitch content changes
    std::vector<midi::MidiFile> midi; // the files at the audio's tempo, when their notes are trusted
    MidiCheck midi_check;
};

// "harmony" from the full mix, or without one "bass" from the first bass stem, and the inventory's
// MIDI files when their tempo agrees and their notes line up with the audio's onsets.
// At most one more audio file is decoded, none when the rhythm source was the full mix: decoding
// costs as much as the tempo analysis itself, and the full mix carries the bass line's moves as well
// as the chords. Files that cannot be read are passed over.
InventoryEvidence inventory_evidence(const models::ProjectInventory& inventory, const RhythmEvidence& rhythm);

// The cue "midi" of trusted files for bars of `beats_per_bar`; none without trusted files.
std::optional<Cue> midi_cue(const InventoryEvidence& evidence, std::span<const double> beat_times,
                            std::size_t beats_per_bar);

// The tempo the composer wrote, in quarter notes, and whether the music is felt in dotted quarters
// (the file's first time signature is 6/8 or 12/8).
struct ComposerTempo
{
    double bpm = 0.0;
    bool compound = false;
};

// The first tempo of the first readable MIDI file that holds tempo changes, when all of its
// changes stay within 1 % of it; none otherwise.
std::optional<ComposerTempo> composer_tempo(const models::ProjectInventory& inventory);

} // namespace ferrow::downbeat
