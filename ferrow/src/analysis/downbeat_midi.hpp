// The MIDI files of an export as evidence for beat 1. They usually share the audio's timeline, but an
// export may shift them or write them at another tempo, so they are checked against the audio
// before anything in them is believed.
#pragma once

#include "analysis/downbeat_cues.hpp"
#include "midi/midi_file.hpp"

#include <optional>
#include <span>
#include <vector>

namespace ferrow::downbeat
{

// Whether a file's tempo can be the song's: every tempo change within 1 % of the audio tempo, or of
// half or double it (the audio analysis may count at another metrical level). A file without tempo
// changes plays at 120 BPM.
bool tempo_agrees(const midi::MidiFile& file, double audio_bpm);

struct MidiOffset
{
    double seconds = 0.0; // audio time = MIDI time + seconds
    double fit = 0.0;     // mean onset strength at the shifted note starts over the mean of the envelope
};

inline constexpr double max_midi_offset_seconds = 4.0;
inline constexpr double min_midi_fit = 2.0;

// The offset of note starts (seconds) against an onset envelope (`frame_rate` values per second).
// Every shift in whole frames within ±max_offset_seconds is scored by the sum, over the shifted
// starts, of the largest envelope value within a frame of each (starts shifted outside the envelope
// add nothing). Velocities are left
// out: a kick written loud but heard softer than the snare would pull the file a beat off. A groove repeats
// every beat, so shifts by whole beats score almost alike and the best score alone cannot tell a file one
// beat late from one in place. The shift that lays the first note on `sound_start` (the audio's first sound,
// seconds) is therefore taken when it scores at least 90 % of the best; otherwise the best shift, the
// smallest on ties. None without notes or envelope energy.
std::optional<MidiOffset> find_midi_offset(std::span<const midi::Note> notes, std::span<const float> envelope,
                                           double frame_rate, double sound_start,
                                           double max_offset_seconds = max_midi_offset_seconds);

// Evidence per phase from notes already on the audio's timeline (shifted by the offset), with the
// files' own bar grid (their first time signature and tempo, moved by `offset_seconds`):
// - harmony: the change of the pitch classes sounding in each beat (non-drum notes, weighted by how
//   long they sound in it) against the beat before;
// - bass: 1 on beats where the lowest non-drum note starting within a quarter beat of the beat
//   differs from the last such note before it;
// - bar grid: 1 on beats within a sixteenth of a bar line; counted only when the note starts lie on
//   the files' own sixteenth grid (median distance at most a 128th note), since an export that moves
//   its music off the grid of its files (a leading silence that is no whole number of bars) keeps
//   bar lines that mean nothing.
// Each part is rescaled to 0..1 over the `beats_per_bar` phases and the three are added.
PhaseScores midi_phase_scores(std::span<const midi::MidiFile> files, double offset_seconds,
                              std::span<const double> beat_times,
                              std::size_t beats_per_bar = default_beats_per_bar);

} // namespace ferrow::downbeat
