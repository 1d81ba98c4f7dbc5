/*
 * Separates one chosen input again, or hands back the files of an earlier run. reseparate resolves
 * the target to a path, looks in that target's own folder, and starts a backend only when nothing
 * there can be reused. run_reseparate wraps this as a feature run, which supplies the invocation
 * record and the handling of errors. The target text does double duty, as the lookup key and as
 * part of the folder name.
 */
#include "separation/reseparate.hpp"

#include "models/feature_run.hpp"
#include "separation/separation_backend.hpp"
#include "separation/stem_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from
    // `b` as `a` has. The characters are taken as unsigned because std::tolower is undefined for
    // negative values other than EOF.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string model_name(const config::TavrinPrepConfig& config)
{
    return config.separator == models::SeparatorBackend::UVR ? "bs_roformer" : config.demucs_model;
}

// The WAV files of an earlier run, when there is one to reuse.
std::vector<fs::path> earlier_stems(const fs::path& folder, const config::TavrinPrepConfig& config)
{
    // Forcing a run makes it look as if no earlier files existed, which sends reseparate on to the
    // engine.
    if (config.force || !fs::is_directory(folder))
    {
        return {};
    }
    return wav_files_in_write_order(folder);
}

} // namespace

fs::path reseparation_input(const models::ProjectInventory& inventory, const std::string& target)
{
    if (target == "full_mix")
    {
        if (!inventory.full_mix)
        {
            throw std::runtime_error("No full mix found in project");
        }
        return inventory.full_mix->path;
    }
    const auto stem = std::find_if(inventory.stems.begin(), inventory.stems.end(),
                                   [&](const models::DiscoveredFile& file) {
                                       // The type has to match exactly, while the name may differ
                                       // in case: "DRUMS" finds a stem named "Drums" but not one
                                       // whose type is merely "drums". One pass tests both, so an
                                       // earlier stem matching by name wins over a later one
                                       // matching by type.
                                       return models::to_string(file.stem_type) == target ||
                                              equal_ignoring_case(file.stem_name, target);
                                   });
    if (stem == inventory.stems.end())
    {
        throw std::runtime_error(fmt::format("No stem matching '{}' found", target));
    }
    return stem->path;
}

models::ReseparationResult reseparate(const models::ProjectInventory& inventory, const std::string& target,
                                      const config::TavrinPrepConfig& config)
{
    models::ReseparationResult result;
    result.backend = config.separator;
    result.model = model_name(config);
    result.target = target;
    result.was_forced = config.force;
    // Looked up before the folder is built or read, so an unknown target throws even in a dry run
    // and its text never becomes part of a path.
    result.input_path = reseparation_input(inventory, target);
    // The target matched a stem name or type, neither of which holds a "/", so this stays one folder.
    const fs::path folder = config.generated_stems_dir() / ("resep_" + target);
    result.output_stems = earlier_stems(folder, config);
    // Earlier files end the call here before a backend is requested, so reuse works without the
    // engine being installed. A dry run returns as well, possibly with an empty list.
    if (!result.output_stems.empty() || config.dry_run)
    {
        return result;
    }
    result.output_stems = get_backend(config)->separate(*result.input_path, folder).output_stems;
    return result;
}

std::pair<models::ReseparationResult, models::FeatureInvocation>
run_reseparate(const models::ProjectInventory& inventory, const config::TavrinPrepConfig& config,
               const std::string& target)
{
    // The result to fall back on when the separation throws; it carries the target so the caller
    // can still tell what was asked for.
    models::ReseparationResult failed;
    failed.target = target;
    auto [result, invocation] = models::run_feature(
        {"reseparate", "reseparate", "reseparation.json"}, "apply", config, failed,
        [&] { return reseparate(inventory, target, config); },
        [](const models::ReseparationResult& done)
        {
            return fmt::format("Separated '{}' with {}, {} stems generated", done.target,
                               models::to_string(done.backend), done.output_stems.size());
        });
    // In a dry run the result may still name earlier files, but they are not listed as outputs of
    // this invocation. Otherwise the stems go in at the front, ahead of the report; after a
    // failure the list is empty and nothing is inserted.
    if (!config.dry_run)
    {
        invocation.output_files.insert(invocation.output_files.begin(), result.output_stems.begin(),
                                       result.output_stems.end());
    }
    return {std::move(result), std::move(invocation)};
}

} // namespace ferrow::separation
