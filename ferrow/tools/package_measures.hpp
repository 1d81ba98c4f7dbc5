// How musically usable a sampler package is, measured against what the song generator knows about
// the song: its bar lines and the notes of every part. Times are seconds of the processed stems.
#pragma once

#include "midi/midi_file.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace ferrow::fixtures
{

// One clip of the package with the audio it needs measuring.
struct MeasuredClip
{
    std::string name;
    std::string kind;      // "loop", "fill", "transition", "one_shot"
    std::string stem_type; // "drums", "bass", …
    double start_time = 0.0;
    double end_time = 0.0;
    double length_beats = 0.0;
    std::span<const float> stem;       // the whole source stem, mono
    std::span<const float> clip_audio; // the clip file as written, mono
    int sample_rate = 48000;
    std::span<const midi::Note> notes; // the part the stem plays; empty when the generator knows none
    double stem_level = 0.0;           // RMS of the whole stem
};

struct PackageMeasures
{
    std::size_t loops = 0;
    std::size_t loops_on_bar = 0;    // starting within 10 ms of a true bar line
    std::size_t whole_bar_loops = 0; // on a bar line and a whole number of bars long
    std::size_t fills = 0;           // fills and transitions
    std::size_t fills_ending_on_bar = 0;
    std::size_t one_shots = 0;
    std::size_t drum_one_shots = 0;
    std::size_t one_shots_on_attack = 0; // at most 2 ms before a note-on and not after it
    std::size_t one_shots_single_hit = 0;
    std::size_t one_shots_cut_sounding = 0; // ending above −40 dB of its peak, not before a next hit
    std::size_t half_silent_loops_and_fills = 0;
    std::size_t half_silent_one_shots = 0;
    std::size_t duplicate_names = 0; // pads whose name another pad of the same bank has too
    // The seam: how far the level dips at the loop's wrap (the quietest 1 ms within 5 ms of it
    // against the 40 ms around it, dB), at the loop's own inner bar lines, and at the wrap of the same
    // clips with 5 ms linear fades at both ends.
    double median_wrap_dip_db = 0.0;
    double median_inner_dip_db = 0.0;
    double median_faded_wrap_dip_db = 0.0;
};

inline constexpr double bar_tolerance_seconds = 0.010;
inline constexpr double attack_lead_seconds = 0.002;

// `bar_times`: the true bar lines; `bank_names`: the pad names of every bank.
PackageMeasures measure_package(std::span<const MeasuredClip> clips, std::span<const double> bar_times,
                                double seconds_per_beat, int beats_per_bar,
                                const std::vector<std::vector<std::string>>& bank_names);

} // namespace ferrow::fixtures
