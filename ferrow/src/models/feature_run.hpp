// How an optional feature runs: its work turned into a result, a JSON report and a
// FeatureInvocation, never an exception.
#pragma once

#include "files/output_error.hpp"
#include "models/config.hpp"
#include "models/model_json.hpp"
#include "models/models.hpp"
#include "models/reporting.hpp"

#include <fmt/format.h>

#include <exception>
#include <string>
#include <utility>

namespace ferrow::models
{

struct FeatureNames
{
    std::string feature;     // as recorded in the invocation, e.g. "detect_sections"
    std::string command;     // as named in warnings, e.g. "detect-sections"
    std::string report_file; // e.g. "sections.json"
};

// Runs `work`, writes its result as the feature's report (except in a dry run) and lists the report,
// then the result's `output_path` when it has one. The recommendation is `summarise(result)`. Any
// error becomes the warning "{command} failed: {error}" next to the `failed` result, except a fault
// of the output location (files::OutputLocationError), which stops the whole run and so propagates.
template <typename Result, typename Work, typename Summarise>
std::pair<Result, FeatureInvocation> run_feature(const FeatureNames& names, std::string mode,
                                                 const config::TavrinPrepConfig& config, Result failed,
                                                 Work&& work, Summarise&& summarise)
{
    FeatureInvocation invocation;
    invocation.feature = names.feature;
    invocation.mode = std::move(mode);
    try
    {
        Result result = work();
        if (!config.dry_run)
        {
            invocation.output_files.push_back(
                reporting::write_json_report(to_json(result), names.report_file, config));
            if constexpr (requires { result.output_path; })
            {
                if (result.output_path)
                    invocation.output_files.push_back(*result.output_path);
            }
        }
        invocation.recommendation = summarise(result);
        return {std::move(result), std::move(invocation)};
    }
    catch (const files::OutputLocationError&)
    {
        throw;
    }
    catch (const std::exception& error)
    {
        invocation.warnings.push_back(fmt::format("{} failed: {}", names.command, error.what()));
        return {std::move(failed), std::move(invocation)};
    }
}

} // namespace ferrow::models
