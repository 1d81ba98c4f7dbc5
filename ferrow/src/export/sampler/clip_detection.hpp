// The clip candidates of one processed stem: loops and fills per section and, on percussive and vocal
// stems, one-shots; near-duplicates removed and at most 28 kept so that no stem crowds out the others.
// Times are seconds in the stem, beats count from its start at the package tempo.
#pragma once

#include "export/sampler/clip_selection.hpp"
#include "export/sampler/detected_clip.hpp"
#include "models/feature_results.hpp"
#include "models/model_enums.hpp"

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

namespace ferrow::sampler
{

constexpr std::size_t clips_per_stem = 28;

// Candidates of a mono stem in memory (`samples` at `sample_rate`); `source_path` is only recorded.
// No samples, or an RMS below 1e-05 (silence), give none. Sections are clamped to the stem first.
// A tempo that is not positive counts as 120 BPM. Every candidate comes with its waveform preview.
std::vector<DetectedClip> detect_clips(std::span<const float> samples, int sample_rate,
                                       const std::filesystem::path& source_path, models::StemType stem_type,
                                       const std::vector<models::Section>& sections, double tempo_bpm);

// detect_clips on the stem file, decoded once as the average of its channels at its own rate. Throws
// std::runtime_error naming the file when it cannot be read.
std::vector<DetectedClip> detect_stem_clips(const std::filesystem::path& stem_path,
                                            models::StemType stem_type,
                                            const std::vector<models::Section>& sections, double tempo_bpm);

} // namespace ferrow::sampler
