// The exports at the end of a run, built from the manifest as it stands after the features.
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "export/sampler/sampler_export.hpp"
#include "files/output_error.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

namespace ferrow::pipeline
{

void export_sampler(PipelineRun& run)
{
    if (!run.config.export_sampler)
    {
        return;
    }
    console::print_heading("Sampler Export:", "Building Tavrin Sampler package...");
    try
    {
        auto [result, invocation] = sampler::run_export_sampler(run.manifest, run.config);
        if (result.manifest_path)
        {
            console::print_line("  Manifest: " + result.manifest_path->string());
            console::print_line(
                fmt::format("  Clips: {}, banks: {}", result.clips_created, result.banks_created));
        }
        console::print_invocation_warnings(invocation, 2);
        run.manifest.features_invoked.push_back(std::move(invocation));
    }
    catch (const files::OutputLocationError&)
    {
        throw; // stops the whole run, not only this export
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("Sampler export failed: {}", error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
    }
}

} // namespace ferrow::pipeline
