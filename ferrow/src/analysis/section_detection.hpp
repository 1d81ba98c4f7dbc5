// Arrangement sections of a song (intro, verse, chorus, bridge, outro) from where its timbre changes.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <span>
#include <utility>

namespace ferrow::sections
{

inline constexpr int analysis_rate = 22050;

// Sections of a mono signal at 22050 Hz. Frames of 512 samples are described by 13 MFCCs; a
// boundary is where the frames before a point resemble each other and those after it, but not each
// other (checkerboard novelty of the frames' affinity recurrence: width 3, kernel of at most 64
// frames, negative values 0, smoothed by a median of 5), picked at least four bars apart and 0.3
// standard deviations above the novelty around it. Sections run contiguously from 0 to the
// signal's duration. Labels follow "intro", "verse", "chorus", "verse", "chorus", "bridge",
// "chorus", "outro", and after these "chorus" for a section louder (mean RMS) than the median
// section, else "verse"; the last section is always "outro". Bars (of `beats_per_bar` beats at `tempo_bpm`)
// count from 1: a section starts in the bar nearest its start and ends before the bar nearest its
// end (nearest: ties to even). Confidence is 0.5 for the first section, else the novelty at its
// start over the largest novelty. Times are rounded to 3 decimals, confidences to 2. Audio shorter
// than four frames is one section. Throws std::invalid_argument for empty audio or a tempo that is
// not a positive number.
models::SectionDetectionResult detect_sections_in(std::span<const float> samples, double tempo_bpm,
                                                  std::size_t beats_per_bar = 4);

// detect_sections_in on a file decoded to one channel at 22050 Hz, times in the file's seconds.
// Throws std::runtime_error when the file cannot be read.
models::SectionDetectionResult detect_sections(const std::filesystem::path& audio_path, double tempo_bpm,
                                               std::size_t beats_per_bar = 4);

// The detection as the feature "detect_sections" (mode "report"): report "sections.json" (not in a
// dry run), recommendation "{count} sections detected", followed by ": " and the labels joined by
// ", " when there are sections. An error becomes the warning "detect-sections failed: {error}" with
// an empty result; only a fault of the output location (files::OutputLocationError) is thrown.
std::pair<models::SectionDetectionResult, models::FeatureInvocation>
run_detect_sections(const std::filesystem::path& audio_path, double tempo_bpm,
                    const config::TavrinPrepConfig& config, std::size_t beats_per_bar = 4);

} // namespace ferrow::sections
