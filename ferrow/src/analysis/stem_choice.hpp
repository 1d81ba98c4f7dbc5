// Original stems against the stems that separation produced: measures of both and a recommendation
// per instrument, optionally applied by copying the chosen file into the stems folder.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <span>
#include <utility>

namespace ferrow::stem_choice
{

// Measures of one stem decoded to mono at its own rate: RMS of the whole file, mean spectral centroid,
// the share of RMS frames below 1 % of the loudest (1.0 when all are silent). Correlation stays 0.
models::StemComparisonMetrics measure(std::span<const float> samples, double sample_rate);

// One point to the original for strictly less silence, else to the generated stem; one for strictly
// more energy, likewise. The original wins ties; confidence is the difference of points over 2.
void recommend(models::StemComparisonEntry& entry);

// Every ".wav" of the generated-stems folder (keyed by its lower-cased name) against the ".wav" files
// of the stems folder named "{nn}_{key}", in key order. No generated-stems folder: no entries.
// Unreadable audio and a missing stems folder throw.
models::StemComparisonResult compare_stems(const std::filesystem::path& stems_dir,
                                           const std::filesystem::path& generated_dir);

// Copies each entry's chosen file into `stems_dir` (keeping its time and permissions, never onto
// itself, not in a dry run) and returns the destinations; sets `applied`.
std::vector<std::filesystem::path> apply_choices(models::StemComparisonResult& result,
                                                 const std::filesystem::path& stems_dir, bool dry_run);

// The comparison as the feature "choose_stems": report "stem_comparison.json" (not in a dry run),
// recommendation "{n} original, {m} generated" with the mean confidence. An error becomes the
// warning "choose-stems failed: {error}" next to the result filled so far; only a fault of the output
// location (files::OutputLocationError) is thrown.
std::pair<models::StemComparisonResult, models::FeatureInvocation>
run_choose_stems(const config::TavrinPrepConfig& config, bool apply);

} // namespace ferrow::stem_choice
