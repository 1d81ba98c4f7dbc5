#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::dsp
{

struct BeatTrackConfig
{
    double tightness = 100.0;
    bool trim = true;
};

// Dynamic-programming beat tracker (Ellis 2007) that follows a given tempo. The period
// P = 60 × frame_rate / bpm frames is kept fractional, so a tempo refined below one frame reaches
// the tracker unrounded.
// 1. The envelope is divided by its standard deviation and smoothed by a Gaussian of σ = P / 32
//    frames (taps −round(P) .. round(P)): the local score.
// 2. Every frame i may follow a beat at i − d with round(P / 2) <= d <= round(2P), paying
//    tightness × (ln d − ln P)²; its cumulative score is its local score plus the best predecessor's.
//    Frames before the first local score of at least 1 % of the largest start no chain.
// 3. The last beat is the last local maximum of the cumulative score that reaches half the median
//    of all its local maxima; the beats are its chain of predecessors.
// 4. With trim, beats before the first (and after the last) frame whose local score exceeds half
//    the RMS of the local scores at the beats (smoothed over 5 beats by a Hann window) are dropped.
// An all-zero or empty envelope has no beats. Frames are returned ascending.
std::vector<std::size_t> track_beats(std::span<const float> envelope, double bpm, double frame_rate,
                                     const BeatTrackConfig& config = {});

} // namespace ferrow::dsp
