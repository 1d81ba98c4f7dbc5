// Beat 1 from several kinds of evidence. Each cue scores the beat positions of a bar (in a bar of n
// beats the phase p names the tracked beats p, p + n, ...), and the weighted cues together pick beat
// 1, so no single cue that is blind to a groove (a kick on every beat, kicks on 1 and 3) decides alone.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace ferrow::downbeat
{

inline constexpr std::size_t default_beats_per_bar = 4;

// One score per beat position of a bar.
using PhaseScores = std::vector<double>;

// What one cue says about beat 1.
struct Cue
{
    std::string name;
    PhaseScores scores{};  // its evidence per phase, >= 0
    double weight = 0.0;   // its say in the combination
    std::size_t phase = 0; // its own choice: the highest score, the lowest phase on ties
    double strength = 0.0; // (best − second best) / best of its scores; 0 when they are all equal
};

// A cue from its scores: phase and strength follow from them.
Cue make_cue(std::string name, const PhaseScores& scores, double weight);

// The mean of per-beat values over the beats of each of `beats_per_bar` phases (values[i] belongs to
// tracked beat i); a phase without beats scores 0, and no beats give no scores.
PhaseScores phase_means(std::span<const double> per_beat, std::size_t beats_per_bar = default_beats_per_bar);

struct Estimate
{
    std::size_t phase = 0;
    double margin = 0.0; // (best − second best) / best of the combined scores, 0..1
    std::vector<Cue> cues;
    std::vector<std::string> decided_by; // the cues with a say whose own choice is the chosen phase
};

// Every cue's scores are rescaled to 0..1 between its lowest and highest phase (a cue that scores
// all phases alike adds nothing) and added with its weight; the highest sum is beat 1, the lowest
// phase on ties. Without cues, or when none of them tells the phases apart, beat 1 is phase 0. All
// cues score bars of the same number of beats.
Estimate combine(std::vector<Cue> cues);

} // namespace ferrow::downbeat
