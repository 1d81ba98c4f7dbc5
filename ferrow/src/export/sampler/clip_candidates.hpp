// The three kinds of candidates one stem offers: loops on the song's bar lines per section, short
// fills (or transitions) that end on a section's closing bar line, and one-shot hits. Candidates come with
// confidence, role and fingerprint; their waveform previews are left empty for the caller to fill once the
// set is thinned. No candidate starts at or after the end of the stem, so every one cuts into a non-empty
// clip.
#pragma once

#include "export/sampler/detected_clip.hpp"
#include "export/sampler/stem_features.hpp"
#include "models/feature_results.hpp"
#include "models/model_enums.hpp"

#include <filesystem>
#include <span>
#include <vector>

namespace ferrow::sampler
{

// The stem being searched. `level` is the RMS of the whole stem, `beat_length` 60 / tempo seconds,
// `bar_times` the song's bar lines in the stem's seconds (ascending, each on its attack).
struct StemContext
{
    const StemFeatures& features;
    std::filesystem::path source_path;
    models::StemType stem_type = models::StemType::OTHER;
    double beat_length = 0.5;
    double level = 0.0;
    std::span<const double> bar_times;
    int beats_per_bar = 4;
};

// Bar lines every `beats_per_bar` beats from the stem's start up to `duration`, for a song whose
// processing listed none.
std::vector<double> bar_lines_from_start(double duration, double beat_length, int beats_per_bar);

// The bar lines a section covers: the indices of the lines nearest its start and its end (equal when
// it is shorter than half a bar). Sections in a song's report fall where the music changes, which is
// rarely exactly on a bar line.
struct BarSpan
{
    std::size_t first = 0;
    std::size_t last = 0;
};
BarSpan section_bars(std::span<const double> bar_times, const models::Section& section);

// The share of a stretch's beats (`beat_length` windows, the last one shorter) whose RMS is below
// 0.05 × the stem level: how much of a clip is silence. A beat with one short hit is not silent,
// which windows shorter than a beat would call so. 1 for an empty stretch.
double silent_share(const StemFeatures& features, SampleRange range, double level, double beat_length);

// Each section clamped to the stem (start to 0..duration, end to start..duration); sections shorter
// than 0.25 s are dropped; with none left, one "full_song" section over the whole stem.
std::vector<models::Section> sections_within_duration(const std::vector<models::Section>& sections,
                                                      double duration);

// Loops of 4, 2 and 1 bars inside the section's bars: a loop of n bars starts on every n-th bar line
// from the section's first, so the phrases a musician would play start where the section does. Each
// starts on its bar line and lasts exactly n bars of the tempo (start beat = start / beat length,
// fractional where the grid is); kept when it ends inside the stem, its RMS reaches 0.1 × the stem
// level and at most half of it is silence. Confidence 0.25 + 0.45 × RMS / level + 0.3 × onset density, at
// most 1.
std::vector<DetectedClip> loop_candidates(const StemContext& stem, const models::Section& section);

// For sections of at least one bar: the last bar (unless that bar is the whole section, which its loop
// already holds), two beats and beat before the section's closing bar line, each ending exactly on it, kept
// when their RMS reaches 0.12 × the stem level, at most half of them is silence and (except on fx, drum and
// percussion stems) their spectral flux is 0.04. Kind transition on fx stems, fill otherwise; confidence 0.45
// + flux + 0.25 × RMS / level, at most 1.
std::vector<DetectedClip> fill_candidates(const StemContext& stem, const models::Section& section);

// Drums, percussion, vocals, backing vocals, fx and sample stems offer one-shots.
bool offers_one_shots(models::StemType stem_type);

} // namespace ferrow::sampler
