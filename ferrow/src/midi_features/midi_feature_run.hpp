// What the two MIDI features share: writing the changed file beside the input's name, and turning
// a run into a result, a report and a FeatureInvocation that never raises.
#pragma once

#include "midi/midi_file.hpp"
#include "models/config.hpp"
#include "models/model_json.hpp"
#include "models/models.hpp"
#include "models/reporting.hpp"

#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <utility>

namespace ferrow::features
{

// Writes "{input name without extension}.{suffix}.mid" into `output_folder` when applying outside a
// dry run, and returns the path written.
std::optional<std::filesystem::path> write_applied_midi(const midi::MidiFile& file,
                                                        const std::filesystem::path& input_path,
                                                        const std::filesystem::path& output_folder,
                                                        const std::string& suffix, bool apply,
                                                        const config::TavrinPrepConfig& config);

struct MidiFeatureNames
{
    std::string feature;     // as recorded in the invocation, e.g. "repair_midi"
    std::string command;     // as named in warnings, e.g. "repair-midi"
    std::string report_file; // e.g. "midi_repair.json"
};

// Runs `work`, writes its result as the feature's report (except in a dry run) and lists the report
// and any MIDI file written. Any error becomes the warning "{command} failed: {error}" next to the
// `failed` result.
template <typename Result, typename Work, typename Summarise>
std::pair<Result, models::FeatureInvocation>
run_midi_feature(const MidiFeatureNames& names, bool apply, const config::TavrinPrepConfig& config,
                 Result failed, Work&& work, Summarise&& summarise)
{
    models::FeatureInvocation invocation;
    invocation.feature = names.feature;
    invocation.mode = apply ? "apply" : "report";
    try
    {
        Result result = work();
        if (!config.dry_run)
        {
            invocation.output_files.push_back(
                reporting::write_json_report(models::to_json(result), names.report_file, config));
            if (result.output_path)
                invocation.output_files.push_back(*result.output_path);
        }
        invocation.recommendation = summarise(result);
        return {std::move(result), std::move(invocation)};
    }
    catch (const std::exception& error)
    {
        invocation.warnings.push_back(fmt::format("{} failed: {}", names.command, error.what()));
        return {std::move(failed), std::move(invocation)};
    }
}

} // namespace ferrow::features
