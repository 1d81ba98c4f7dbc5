// Steps 3 and 4: the song's tempo and beat 1 with the user's adjustments, the alignment at the
// target rate and the trim offset every file is cut by.
#include "analysis/alignment.hpp"
#include "analysis/rhythm_fallback.hpp"
#include "analysis/song_pass.hpp"
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

#include <cmath>
#include <future>
#include <string>
#include <vector>

namespace ferrow::pipeline
{
namespace
{

using console::Style;
using progress::StepStatus;

// Prints a line for each adjustment that was applied, and several may appear. The optional tempos
// hold the value before the change, shown left of the arrow with three decimals, so 127.9864 reads
// as 127.986; the right side is the final tempo.
void print_adjustments(const alignment::TempoAdjustment& adjustment, const config::TavrinPrepConfig& config)
{
    if (adjustment.downbeat_shifted)
    {
        console::print_labelled("  Beat offset:",
                                fmt::format("downbeat shifted by {} beats → {:.3f}s", config.beat_offset,
                                            adjustment.result.downbeat_time));
    }
    if (adjustment.overridden_bpm)
    {
        console::print_labelled("  BPM override:",
                                fmt::format("{:.3f} → {}", *adjustment.overridden_bpm,
                                            console::shortest_decimal(adjustment.result.bpm)));
    }
    if (adjustment.snapped_bpm)
    {
        console::print_labelled("  BPM snap:", fmt::format("{:.3f} → {}", *adjustment.snapped_bpm,
                                                           console::shortest_decimal(adjustment.result.bpm)));
    }
}

// Why every file is cut where it is, in the terms of the alignment options.
std::string_view trim_reason(const config::TavrinPrepConfig& config)
{
    if (!config.align_downbeat || config.align_mode == "none")
    {
        return "alignment is off";
    }
    if (config.align_mode == "downbeat")
    {
        return "up to beat 1 (--align downbeat)";
    }
    return "the leading silence all files share (--align silence)";
}

} // namespace

void detect_tempo(PipelineRun& run)
{
    run.report("bpm", StepStatus::RUNNING);
    console::print_heading("Step 3:", "Detecting BPM...");
    // One read of the files serves the trim and the analysis; the conversions start on it, when the
    // trim does not wait for the analysis, and run while the tempo is tracked.
    const bpm_detection::SongPass pass = bpm_detection::read_song(
        run.inventory, alignment::trim_needs_every_file(run.config), run.config.detect_downbeat);
    if (const auto trim = alignment::trim_before_tempo(run.config, pass))
    {
        run.trim_offset = *trim;
        start_audio(run);
    }
    std::vector<std::string> warnings; // the console belongs to this thread
    auto analysed =
        std::async(std::launch::async,
                   [&]
                   {
                       return bpm_detection::analyze_working_rhythm(
                           run.inventory, run.config.detect_downbeat,
                           [&](std::string warning) { warnings.push_back(std::move(warning)); }, &pass);
                   });
    const auto print_warnings = [&]
    {
        for (std::string& warning : warnings)
        {
            console::print_warning(warning, 2);
            run.add_warning(std::move(warning));
        }
        warnings.clear();
    };
    try
    {
        bpm_detection::RhythmAnalysis analysis = analysed.get();
        print_warnings();
        const alignment::TempoAdjustment adjustment = alignment::adjust_tempo(analysis.result, run.config);
        print_adjustments(adjustment, run.config);
        analysis.result = adjustment.result;
        console::print_bpm_result(analysis.result, analysis.source);
        run.manifest.bpm = analysis.result.bpm;
        run.manifest.bpm_confidence = analysis.result.confidence;
        run.manifest.beat_times = analysis.result.beat_times;
        run.manifest.leading_silence = analysis.result.leading_silence;
        run.manifest.downbeat_time = analysis.result.downbeat_time;
        run.manifest.time_signature = analysis.result.time_signature;
        run.rhythm = std::move(analysis);
        run.report("bpm", StepStatus::DONE);
    }
    catch (const std::exception& error)
    {
        print_warnings();
        console::print_warning(fmt::format("BPM detection failed: {}", error.what()), 2);
        run.add_warning(fmt::format("BPM detection failed: {}", error.what()));
        run.report("bpm", StepStatus::ERROR, run.manifest.warnings.back());
    }
}

void align(PipelineRun& run)
{
    run.report("alignment", StepStatus::RUNNING);
    console::print_heading("Step 4:", "Computing alignment...");
    if (run.rhythm)
    {
        run.alignment = alignment::compute_alignment(run.rhythm->result, run.config.target_sr);
        console::print_alignment(*run.alignment, run.rhythm->source);
        run.manifest.offset_seconds = run.alignment->offset_seconds;
        run.manifest.offset_samples = run.alignment->offset_samples;
        run.manifest.samples_per_beat = run.alignment->samples_per_beat;
        run.report("alignment", StepStatus::DONE);
    }
    else
    {
        console::print_line("  Skipping alignment (no BPM data)", Style::yellow);
        run.report("alignment", StepStatus::SKIPPED, "No BPM data");
    }
    // Conversions already running were started with the same offset, known before the analysis.
    run.trim_offset = run.conversions ? run.conversions->trim_offset()
                                      : alignment::choose_trim_offset(run.config, run.inventory, run.rhythm);
    run.manifest.offset_seconds = run.trim_offset;
    if (run.config.target_sr != 0)
    {
        run.manifest.offset_samples = static_cast<std::int64_t>(
            std::nearbyint(run.trim_offset * static_cast<double>(run.config.target_sr)));
    }
    console::print_trim(run.trim_offset,
                        run.config.target_sr != 0 ? run.manifest.offset_samples : std::nullopt,
                        trim_reason(run.config));
}

} // namespace ferrow::pipeline
