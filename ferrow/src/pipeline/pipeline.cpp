#include "pipeline/pipeline.hpp"

#include "console/report_printers.hpp"
#include "discovery/discovery.hpp"
#include "pipeline/pipeline_run.hpp"

namespace ferrow::pipeline
{

using console::Style;
using progress::StepStatus;

void PipelineRun::report(std::string_view step, StepStatus status, const std::string& detail) const
{
    // An empty callback, the default of run_pipeline, turns events into no-ops.
    if (on_progress)
    {
        on_progress(std::string(step), status, detail);
    }
}

bool discover_files(PipelineRun& run)
{
    run.report("discovery", StepStatus::RUNNING);
    console::print_heading("Step 1:", "Discovering files...");
    run.inventory = discovery::discover_project(run.config.source_dir);
    console::print_inventory(run.inventory);
    run.manifest.song_title = run.inventory.song_title;
    run.manifest.warnings = run.inventory.warnings;
    run.manifest.target_sr = run.config.target_sr;
    // The manifest already has its title, warnings and rate, so an aborted run still returns
    // those. Stems without a full mix are enough to go on.
    if (!run.inventory.full_mix && run.inventory.stems.empty())
    {
        console::print_line("  No audio files found. Aborting.", Style::red);
        run.report("discovery", StepStatus::ERROR, "No audio files found");
        return false;
    }
    run.report("discovery", StepStatus::DONE);
    return true;
}

void create_output_dirs(PipelineRun& run)
{
    run.report("output_dirs", StepStatus::RUNNING);
    console::print_heading("Step 2:", "Creating output directories...");
    run.output_lock = run.config.ensure_output_dirs(
        [&] { console::print_waiting_for_folder(run.config.resolved_output_dir()); });
    if (run.config.dry_run)
    {
        console::print_line("  (dry run — no directories created)", Style::dim);
    }
    run.report("output_dirs", StepStatus::DONE);
}

models::ProcessingManifest run_pipeline(const config::TavrinPrepConfig& config,
                                        const progress::ProgressCallback& on_progress)
{
    PipelineRun run{config, on_progress, {}, {}, {}, {}, 0.0, {}, {}, {}};
    if (!discover_files(run))
    {
        return run.manifest;
    }
    create_output_dirs(run);
    detect_tempo(run);
    align(run);
    process_audio(run);
    list_bar_lines(run);
    clean_midi(run);
    separate_stems(run);
    run_advanced_features(run);
    export_live_set(run);
    export_sampler(run);
    write_reports(run);
    console::print_summary(run.manifest);
    return run.manifest;
}

} // namespace ferrow::pipeline
