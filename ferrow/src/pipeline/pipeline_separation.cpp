// Step 7: the full mix separated into the generated-stems folder, when asked for; a missing or
// failing engine becomes a warning and the run goes on.
#include "console/console.hpp"
#include "files/output_error.hpp"
#include "pipeline/pipeline_run.hpp"
#include "separation/separation_backend.hpp"
#include "separation/stem_files.hpp"

#include <fmt/format.h>

namespace ferrow::pipeline
{
namespace
{

using progress::StepStatus;

// Builds one manifest entry per stem the engine wrote, with the type derived from its path. The
// flag is true here and false for the processed input files, which tells generated stems from
// supplied ones.
std::vector<models::ProcessedFile> generated_files(const models::SeparationResult& separated)
{
    std::vector<models::ProcessedFile> files;
    for (const auto& stem : separated.output_stems)
    {
        files.push_back({stem,
                         separation::generated_stem_type(stem),
                         true,
                         {fmt::format("separated by {}", models::to_string(separated.backend)),
                          "model: " + separated.model}});
    }
    return files;
}

} // namespace

void separate_stems(PipelineRun& run)
{
    // Both early exits come before the running event and the heading, so a skipped step emits a
    // single event and prints nothing. This check also makes the later access to the full mix
    // valid.
    if (!run.config.separate_missing || !run.inventory.full_mix)
    {
        run.report("separation", StepStatus::SKIPPED, "Not requested");
        return;
    }
    if (run.config.dry_run)
    {
        run.report("separation", StepStatus::SKIPPED, "Dry run");
        return;
    }
    run.report("separation", StepStatus::RUNNING);
    console::print_heading("Step 7:", "Running stem separation...");
    try
    {
        // Choosing the engine sits inside the try block, so failing to get one is handled like a
        // failed separation.
        const auto backend = separation::get_backend(run.config);
        // The input is the discovered mix, not the copy written in step 5, and no trim offset is
        // passed.
        const models::SeparationResult separated =
            backend->separate(run.inventory.full_mix->path, run.config.generated_stems_dir());
        const std::vector<models::ProcessedFile> generated = generated_files(separated);
        // Appended only after the separation returned and all entries were built, so a failure
        // before this leaves the list as it was.
        run.manifest.generated_stems.insert(run.manifest.generated_stems.end(), generated.begin(),
                                            generated.end());
        console::print_line(fmt::format("  Generated {} stems", generated.size()));
        run.report("separation", StepStatus::DONE);
    }
    catch (const files::OutputLocationError&)
    {
        throw; // stops the whole run, not only this step
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("Stem separation failed: {}", error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
        // The error status applies to this step only; the function returns normally and the run
        // continues with the features.
        run.report("separation", StepStatus::ERROR, failure);
    }
}

} // namespace ferrow::pipeline
