// The sampler package of a processed song: every clip cut into its own file, banks of 64 pads and
// the manifest that Tavrin Sampler loads ("sampler/tavrin_sampler_manifest.json" in the output folder).
#pragma once

#include "export/sampler/clip_audio.hpp"
#include "export/sampler/detected_clip.hpp"
#include "models/config.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ferrow::sampler
{

// The output folder's "sampler" folder.
std::filesystem::path package_folder(const config::TavrinPrepConfig& config);

// Candidates whose first frame lies inside their stem (`length_of` is asked once per stem); each
// other one would give an empty clip file, which the plug-in refuses, and is left out with a warning.
std::vector<DetectedClip>
clips_with_sound(std::vector<DetectedClip> candidates,
                 const std::function<StemLength(const std::filesystem::path&)>& length_of,
                 std::vector<std::string>& warnings);

// Detects the clips of every processed stem, writes their files into `written_into` (not in a dry
// run) and returns the manifest without writing it. Clip and stem paths inside the output folder are
// written relative to the package folder, so the package can be moved as a whole and `written_into`
// can be the staging folder that later takes its place. A candidate that would start at or after the
// end of its stem is left out with a warning, so every clip file holds sound.
models::SamplerPackageManifest export_sampler_package(const models::ProcessingManifest& manifest,
                                                      const config::TavrinPrepConfig& config,
                                                      const std::filesystem::path& written_into);

// The export as the feature "export_sampler": the package, its manifest and a copy in the reports
// folder. The package is written beside the package folder and then replaces it as a whole, so no
// clip of an earlier export stays. An error, and an export that finds no clip, becomes the warning
// "sampler export failed: {error}" and an empty result, so a caller knows that no package was made;
// the earlier package is then left as it was. Only a fault of the output location
// (files::OutputLocationError) is thrown, since it stops the whole run.
std::pair<models::SamplerExportResult, models::FeatureInvocation>
run_export_sampler(const models::ProcessingManifest& manifest, const config::TavrinPrepConfig& config);

} // namespace ferrow::sampler
