// Re-separation: the full mix or one stem separated again into "resep_{target}" inside the
// generated-stems folder, so the service's stems can be compared with machine-separated ones. An
// earlier run's files are reused unless `force` is set, since separation is by far the slowest step.
#pragma once

#include "models/config.hpp"
#include "models/feature_results.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <string>
#include <utility>

namespace ferrow::separation
{

// The audio a target names: the full mix for "full_mix", else the first stem whose type value
// equals the target or whose stem name equals it ignoring case. Throws std::runtime_error "No full
// mix found in project" or "No stem matching '{target}' found".
std::filesystem::path reseparation_input(const models::ProjectInventory& inventory,
                                         const std::string& target);

// The result records the backend, the model ("bs_roformer" for UVR), the target, the input and
// whether the run was forced. A dry run separates nothing (earlier files are still reported).
// Errors of the input lookup and the engine (not installed, failed) are thrown.
models::ReseparationResult reseparate(const models::ProjectInventory& inventory, const std::string& target,
                                      const config::TavrinPrepConfig& config);

// reseparate as the feature "reseparate" in mode "apply": writes "reseparation.json" (not in a dry
// run) and lists the stems, then the report, as its output files. An error becomes the warning
// "reseparate failed: {error}" next to a result holding only the target.
std::pair<models::ReseparationResult, models::FeatureInvocation>
run_reseparate(const models::ProjectInventory& inventory, const config::TavrinPrepConfig& config,
               const std::string& target = "full_mix");

} // namespace ferrow::separation
