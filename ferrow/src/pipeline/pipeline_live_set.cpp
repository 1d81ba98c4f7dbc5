// The Ableton Live Set at the end of a run, built from the manifest as it stands after the features.
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "export/als/live_set_export.hpp"
#include "files/output_error.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

namespace ferrow::pipeline
{

void export_live_set(PipelineRun& run)
{
    if (!run.config.export_als)
    {
        return;
    }
    console::print_heading("ALS Export:", "Generating Ableton Live Set...");
    try
    {
        auto [result, invocation] = als::run_export_als(run.manifest, run.config);
        if (result.output_path)
        {
            console::print_line("  Exported: " + result.output_path->string());
            console::print_line(
                fmt::format("  Tracks: {} audio, BPM: {}", result.tracks_created, als::bpm_set_text(result)));
        }
        console::print_invocation_warnings(invocation, 2);
        run.manifest.features_invoked.push_back(std::move(invocation));
    }
    catch (const files::OutputLocationError&)
    {
        throw; // stops the whole run, not only this step
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("ALS export failed: {}", error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
    }
}

} // namespace ferrow::pipeline
