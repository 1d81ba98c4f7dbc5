// The three kinds of candidates one stem offers: bar-aligned loops per section, short fills (or
// transitions) at section ends, and one-shot hits. Candidates come with confidence, role and
// fingerprint; their waveform previews are left empty for the caller to fill once the set is thinned.
// No candidate starts at or after the end of the stem, so every one cuts into a non-empty clip.
#pragma once

#include "export/sampler/detected_clip.hpp"
#include "export/sampler/stem_features.hpp"
#include "models/feature_results.hpp"
#include "models/model_enums.hpp"

#include <filesystem>
#include <vector>

namespace ferrow::sampler
{

// The stem being searched. `level` is the RMS of the whole stem, `beat_length` 60 / tempo seconds.
struct StemContext
{
    const StemFeatures& features;
    std::filesystem::path source_path;
    models::StemType stem_type = models::StemType::OTHER;
    double beat_length = 0.5;
    double level = 0.0;
};

// Each section clamped to the stem (start to 0..duration, end to start..duration); sections shorter
// than 0.25 s are dropped; with none left, one "full_song" section over the whole stem.
std::vector<models::Section> sections_within_duration(const std::vector<models::Section>& sections,
                                                      double duration);

// Loops of 16, 8, 4 and 2 beats (those no longer than the section + 0.05 beats, at most 16) on whole
// beats from round(start / beat) stepping min(4, length) beats, ending by the section's last whole
// beat; kept when their RMS reaches 0.1 × the stem level. Start and end times are exactly
// start beat × beat length and (start beat + length) × beat length, so a loop repeats on the beat.
// Confidence 0.25 + 0.45 × RMS / level + 0.3 × onset density, at most 1.
std::vector<DetectedClip> loop_candidates(const StemContext& stem, const models::Section& section);

// For sections of at least 4 beats: the last 4 and the last 2 beats, kept when their RMS reaches
// 0.12 × the stem level and (except on fx, drum and percussion stems) their spectral flux 0.04.
// Kind transition on fx stems, fill otherwise; confidence 0.45 + flux + 0.25 × RMS / level, at most 1.
std::vector<DetectedClip> fill_candidates(const StemContext& stem, const models::Section& section);

// Drums, percussion, vocals, backing vocals, fx and sample stems offer one-shots.
bool offers_one_shots(models::StemType stem_type);

// Up to 12 hits from the backtracked onsets (at least 80 ms apart), each cut to
// min(max(0.18 s, half a beat), two beats) or the stem's end, scored 0.6 × RMS + 0.4 × peak and kept
// from 0.18 × the stem level; the best first (equal scores: later onset first), section "one_shots",
// confidence 0.35 + 0.45 × score / level, at most 1.
std::vector<DetectedClip> one_shot_candidates(const StemContext& stem);

} // namespace ferrow::sampler
