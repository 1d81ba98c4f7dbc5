// Step 5: every audio file written in the target format, the full mix first.
#include "audio_processing.hpp"
#include "console.hpp"
#include "pipeline_run.hpp"
#include "spinner.hpp"

#include <fmt/format.h>

namespace ferrow::pipeline
{
namespace
{

using progress::StepStatus;

// The pointers refer into `inventory`, which must outlive the returned list and stay unchanged
// while it is used.
std::vector<const models::DiscoveredFile*> audio_in_order(const models::ProjectInventory& inventory)
{
    std::vector<const models::DiscoveredFile*> files;
    if (inventory.full_mix)
    {
        files.push_back(&*inventory.full_mix);
    }
    for (const auto& stem : inventory.stems)
    {
        files.push_back(&stem);
    }
    return files;
}

// Handles one file from start to manifest entry. A std::exception becomes a warning on the run, so
// the remaining files are still processed.
void process_one(PipelineRun& run, const models::DiscoveredFile& file)
{
    const std::string name = file.path.filename().string();
    run.report("audio", StepStatus::RUNNING, name);
    try
    {
        // Declared outside the inner block so that the result outlives the spinner, which is
        // destroyed before the verbose lines are printed.
        audio_processing::ProcessedAudio processed;
        {
            const console::Spinner spinner(fmt::format("Processing {}...", name));
            processed = audio_processing::process_audio_file(file, run.config.stems_dir(), run.trim_offset,
                                                             run.config);
        }
        if (run.config.verbose)
        {
            for (const auto& step : processed.steps)
            {
                console::print_line("    " + step);
            }
        }
        // The steps are moved out here, so this has to come after the loop that prints them. A
        // file that failed never gets this far and has no manifest entry.
        run.manifest.stems.push_back(
            {processed.output_path, file.stem_type, false, std::move(processed.steps)});
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("Failed to process {}: {}", name, error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
    }
}

} // namespace

void process_audio(PipelineRun& run)
{
    run.report("audio", StepStatus::RUNNING);
    console::print_heading("Step 5:", "Processing audio files...");
    for (const models::DiscoveredFile* file : audio_in_order(run.inventory))
    {
        process_one(run, *file);
    }
    // Files that failed do not change this status; they show up in the run's warnings.
    run.report("audio", StepStatus::DONE);
}

} // namespace ferrow::pipeline
