// The Ableton Live Set of a processed song: "{song title}.als" in the output folder, built from a
// Live-authored template with one arrangement clip per stem and per MIDI part, at the song's
// tempo, warped on the detected beats.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ferrow::als
{

// "{song title}.als" in the resolved output folder ("Tavrin Import" without a title). Separators
// and control characters in the title become "_", so a title never leads outside that folder.
std::filesystem::path live_set_path(const models::ProcessingManifest& manifest,
                                    const config::TavrinPrepConfig& config);

// The manifest's tempo, or 120 when it has none (or 0).
double set_tempo_of(const models::ProcessingManifest& manifest);

// The tempo a result records, as printed with two decimals: "127.96", or "none" when no set was built.
std::string bpm_set_text(const models::ALSExportResult& result);

struct LiveSetExport
{
    models::ALSExportResult result;
    std::vector<std::string> warnings; // stems and MIDI files that got no clip
};

// Finds the template (template_location.hpp, with `installation_root`), then, unless this is a dry
// run, builds the set and writes it. Throws on any failure; nothing is written then.
LiveSetExport export_als(const models::ProcessingManifest& manifest, const config::TavrinPrepConfig& config,
                         const std::filesystem::path& installation_root);

// The export as the feature "export_als": its output path, and unless this is a dry run its result
// as "als_export.json" in the reports folder, listed in the invocation, whose recommendation is
// "Exported {tracks_created} audio tracks, BPM={bpm_set} → {file name}". Never throws: an error
// becomes the warning "export-als failed: {error}" and an empty result.
std::pair<models::ALSExportResult, models::FeatureInvocation>
run_export_als(const models::ProcessingManifest& manifest, const config::TavrinPrepConfig& config);

} // namespace ferrow::als
