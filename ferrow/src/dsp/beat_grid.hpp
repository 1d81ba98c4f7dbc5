#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::dsp
{

struct BeatGrid
{
    double bpm = 0.0;
    std::vector<std::size_t> beats; // envelope frames
};

// Tempo and beats of an onset envelope, the tempo refined below one lag step: the tempogram peak is
// interpolated (estimate_tempo), beats are tracked at that tempo, the tracked beats give a
// least-squares period (fit_beat_period), and the final beats are tracked at that period.
// A whole-frame lag step is about 2 % of the tempo at 120 BPM, far too coarse for cutting loops.
// Without a tempo (an envelope with no periodic energy) the grid is 0 BPM and has no beats.
BeatGrid track_tempo_and_beats(std::span<const float> envelope, double frame_rate);

// Beats tracked at `bpm`, the tempo then refined from them as above: how a grid moves to another
// metrical level without losing the precision of the first. A positive tempo is required.
BeatGrid track_at_tempo(std::span<const float> envelope, double bpm, double frame_rate);

} // namespace ferrow::dsp
