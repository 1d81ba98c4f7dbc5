// Step 8: the optional features the user asked for, each absorbed into warnings when it fails.
#include "analysis/bar_grid.hpp"
#include "analysis/grid_anchor.hpp"
#include "analysis/section_detection.hpp"
#include "analysis/stem_choice.hpp"
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "discovery/discovery.hpp"
#include "files/output_error.hpp"
#include "midi_features/repair_midi.hpp"
#include "midi_features/requantize_midi.hpp"
#include "pipeline/pipeline_run.hpp"
#include "separation/reseparate.hpp"

#include <fmt/format.h>

namespace ferrow::pipeline
{
namespace
{

using console::Style;
using progress::StepStatus;

// Guards the whole step, so a run without features prints neither the heading nor the fallback
// tempo warning. A new feature flag must be added here too, or its block is not reached when it is
// the only one set.
bool any_feature_requested(const config::TavrinPrepConfig& config)
{
    return config.choose_grid_anchor || config.detect_sections || config.reseparate || config.choose_stems ||
           config.repair_midi || config.requantize_midi;
}

// Stores the outcome of a feature that returned normally. Its own warnings are printed here and
// stay inside the invocation; they are not copied to the manifest's warning list. The move comes
// last because the printing still reads the invocation.
void record(PipelineRun& run, models::FeatureInvocation invocation)
{
    if (invocation.recommendation)
    {
        console::print_line("    " + *invocation.recommendation);
    }
    console::print_invocation_warnings(invocation, 4);
    run.manifest.features_invoked.push_back(std::move(invocation));
}

// A feature that threw has no invocation to store, so its failure goes to the manifest's warning
// list instead.
void record_failure(PipelineRun& run, const std::string& failure)
{
    console::print_line("    " + failure, Style::yellow);
    run.add_warning(failure);
}

// Runs one feature; an error escaping it is recorded like the feature's own warnings would be.
template <typename Feature>
void run_feature(PipelineRun& run, const std::string& feature, Feature&& invoke)
{
    // Handlers are tried in order, so the one for OutputLocationError must stay ahead of the
    // general one, which turns an error into a warning and lets the next feature run.
    console::print_line(fmt::format("  Running {}...", feature));
    try
    {
        record(run, invoke());
    }
    catch (const files::OutputLocationError&)
    {
        throw; // stops the whole run, not only this feature
    }
    catch (const std::exception& error)
    {
        record_failure(run, fmt::format("{} failed: {}", feature, error.what()));
    }
}

// Runs a MIDI feature on every cleaned MIDI file; an error escaping it names the file.
template <typename Feature>
void run_on_cleaned_midi(PipelineRun& run, const std::string& feature, Feature&& invoke)
{
    if (run.manifest.midi_files.empty())
    {
        return;
    }
    console::print_line(fmt::format("  Running {}...", feature));
    // Iterates over a copy, so the loop stays valid even if the manifest's list changes meanwhile.
    // Each file is tried on its own: with three files and a failure on the second, two invocations
    // and one warning are recorded, and the third file is still processed.
    const std::vector<models::ProcessedFile> cleaned = run.manifest.midi_files;
    for (const models::ProcessedFile& midi : cleaned)
    {
        try
        {
            record(run, invoke(midi.output_path));
        }
        catch (const files::OutputLocationError&)
        {
            throw; // stops the whole run, not only this feature
        }
        catch (const std::exception& error)
        {
            record_failure(run, fmt::format("{} failed on {}: {}", feature,
                                            midi.output_path.filename().string(), error.what()));
        }
    }
}

// The fallback is announced on the console only; unlike the MIDI cleanup step, this adds no
// manifest warning.
double feature_tempo(const PipelineRun& run)
{
    if (run.manifest.bpm)
    {
        return *run.manifest.bpm;
    }
    console::print_warning("No BPM detected, advanced features using fallback of 120 BPM");
    return fallback_bpm;
}

// The bar lines in the source files' seconds: the run's own, moved back by the trim; in a dry run,
// which lists none, the steady grid through beat 1.
std::vector<double> source_bar_times(const PipelineRun& run, double tempo)
{
    if (run.manifest.bar_times.empty())
    {
        return sections::steady_source_bar_times(run.inventory, tempo, run.manifest.downbeat_time,
                                                 run.manifest.time_signature);
    }
    std::vector<double> bars = run.manifest.bar_times;
    const double trim = run.manifest.offset_seconds.value_or(run.trim_offset);
    for (double& bar : bars)
    {
        bar += trim;
    }
    return bars;
}

} // namespace

void run_advanced_features(PipelineRun& run)
{
    run.report("advanced", StepStatus::RUNNING);
    if (any_feature_requested(run.config))
    {
        const bool apply = run.config.apply_features;
        const double tempo = feature_tempo(run);
        console::print_heading("Advanced:", "Running optional features...");
        if (run.config.choose_grid_anchor && run.rhythm)
        {
            run_feature(
                run, "choose-grid-anchor",
                [&] {
                    return grid_anchor::run_choose_grid_anchor(run.rhythm->result, run.config, apply).second;
                });
        }
        // Sections are found in the source audio, so their times are the song's own, before any trim.
        if (const auto audio = discovery::main_audio_file(run.inventory); run.config.detect_sections && audio)
        {
            run_feature(run, "detect-sections",
                        [&]
                        {
                            return sections::run_detect_sections(
                                       sections::song_sources(*audio, run.inventory),
                                       source_bar_times(run, tempo), run.config)
                                .second;
                        });
        }
        if (run.config.reseparate)
        {
            run_feature(run, "reseparate",
                        [&] { return separation::run_reseparate(run.inventory, run.config).second; });
        }
        if (run.config.choose_stems)
        {
            run_feature(run, "choose-stems",
                        [&] { return stem_choice::run_choose_stems(run.config, apply).second; });
        }
        if (run.config.repair_midi)
        {
            run_on_cleaned_midi(run, "repair-midi",
                                [&](const std::filesystem::path& path)
                                { return features::run_repair_midi(path, run.config, apply).second; });
        }
        if (run.config.requantize_midi)
        {
            run_on_cleaned_midi(
                run, "requantize-midi",
                [&](const std::filesystem::path& path)
                { return features::run_requantize_midi(path, tempo, run.config, apply).second; });
        }
    }
    run.report("advanced", StepStatus::DONE);
}

} // namespace ferrow::pipeline
