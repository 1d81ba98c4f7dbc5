// Step 8: the optional features the user asked for, each absorbed into warnings when it fails.
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "midi_features/repair_midi.hpp"
#include "midi_features/requantize_midi.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

namespace ferrow::pipeline
{
namespace
{

using console::Style;
using progress::StepStatus;

bool any_feature_requested(const config::TavrinPrepConfig& config)
{
    return config.repair_midi || config.requantize_midi;
}

void record(PipelineRun& run, models::FeatureInvocation invocation)
{
    if (invocation.recommendation)
    {
        console::print_line("    " + *invocation.recommendation);
    }
    console::print_invocation_warnings(invocation, 4);
    run.manifest.features_invoked.push_back(std::move(invocation));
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
    const std::vector<models::ProcessedFile> cleaned = run.manifest.midi_files;
    for (const models::ProcessedFile& midi : cleaned)
    {
        try
        {
            record(run, invoke(midi.output_path));
        }
        catch (const std::exception& error)
        {
            const std::string failure = fmt::format("{} failed on {}: {}", feature,
                                                    midi.output_path.filename().string(), error.what());
            console::print_line("    " + failure, Style::yellow);
            run.add_warning(failure);
        }
    }
}

double feature_tempo(const PipelineRun& run)
{
    if (run.manifest.bpm)
    {
        return *run.manifest.bpm;
    }
    console::print_warning("No BPM detected, advanced features using fallback of 120 BPM");
    return fallback_bpm;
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
