// Step 5: every audio file written in the target format, the full mix first. The ffmpeg runs of
// several files overlap and may have started before this step (audio_conversions.hpp), while events,
// console lines and manifest entries still come from the calling thread in inventory order.
#include "console/console.hpp"
#include "console/spinner.hpp"
#include "files/output_error.hpp"
#include "pipeline/audio_conversions.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

namespace ferrow::pipeline
{
namespace
{

using progress::StepStatus;

void finish(PipelineRun& run, AudioConversions& conversions, std::size_t index)
{
    const models::DiscoveredFile& file = *conversions.files()[index];
    const std::string name = file.path.filename().string();
    run.report("audio", StepStatus::RUNNING, name);
    try
    {
        audio_processing::ProcessedAudio processed;
        {
            const console::Spinner spinner(fmt::format("Processing {}...", name));
            processed = conversions.take(index);
        }
        if (run.config.verbose)
        {
            for (const auto& step : processed.steps)
            {
                console::print_line("    " + step);
            }
        }
        run.manifest.stems.push_back(
            {processed.output_path, file.stem_type, false, std::move(processed.steps)});
    }
    catch (const files::OutputLocationError&)
    {
        throw; // no later file could be written either
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("Failed to process {}: {}", name, error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
    }
}

} // namespace

void start_audio(PipelineRun& run)
{
    if (!run.conversions)
    {
        run.conversions = std::make_unique<AudioConversions>(run.inventory, run.config, run.trim_offset);
    }
}

void process_audio(PipelineRun& run)
{
    run.report("audio", StepStatus::RUNNING);
    console::print_heading("Step 5:", "Processing audio files...");
    start_audio(run);
    for (std::size_t index = 0; index < run.conversions->files().size(); ++index)
    {
        finish(run, *run.conversions, index);
        start_bar_lines(run);
    }
    run.conversions.reset();
    run.report("audio", StepStatus::DONE);
}

} // namespace ferrow::pipeline
