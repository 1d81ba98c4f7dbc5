// Step 9: the manifest and the tempo and timing reports, none of them in a dry run.
#include "console/console.hpp"
#include "models/reporting.hpp"
#include "pipeline/pipeline_run.hpp"

namespace ferrow::pipeline
{
namespace
{

using progress::StepStatus;

// After the tempo result, why beat 1 is where it is: every cue with its own choice (the beat of the
// first bar it points at, counted from 0), how clearly it chose and its say, the cues that agree
// with the choice, the margin of the combination and what the MIDI check found.
models::Json bpm_report(const bpm_detection::RhythmAnalysis& rhythm)
{
    const auto& result = rhythm.result;
    models::Json report = {{"bpm", result.bpm},
                           {"confidence", result.confidence},
                           {"downbeat_time", result.downbeat_time},
                           {"time_signature", result.time_signature},
                           {"leading_silence", result.leading_silence},
                           {"beat_count", result.beat_times.size()},
                           {"onset_count", result.onset_times.size()}};
    models::Json cues = models::Json::array();
    models::Json decided_by = models::Json::array();
    double margin = 0.0;
    if (rhythm.downbeat)
    {
        for (const auto& cue : rhythm.downbeat->cues)
        {
            cues.push_back(
                {{"cue", cue.name}, {"beat", cue.phase}, {"strength", cue.strength}, {"weight", cue.weight}});
        }
        decided_by = rhythm.downbeat->decided_by;
        margin = rhythm.downbeat->margin;
    }
    const auto& midi = rhythm.midi_check;
    report["downbeat_cues"] = std::move(cues);
    report["downbeat_decided_by"] = std::move(decided_by);
    report["downbeat_margin"] = margin;
    report["downbeat_midi"] = {{"files_read", midi.files_read},
                               {"files_used", midi.files_used},
                               {"offset_seconds", midi.offset_seconds},
                               {"fit", midi.fit},
                               {"trusted", midi.trusted}};
    return report;
}

models::Json timing_report(const models::AlignmentResult& alignment, std::int64_t target_sr)
{
    return {{"offset_seconds", alignment.offset_seconds},
            {"offset_samples", alignment.offset_samples},
            {"bpm", alignment.bpm},
            {"samples_per_beat", alignment.samples_per_beat},
            {"target_sr", target_sr}};
}

} // namespace

void write_reports(PipelineRun& run)
{
    run.report("reports", StepStatus::RUNNING);
    if (run.config.dry_run)
    {
        console::print_heading("Step 8:", "(dry run — no reports written)");
        run.report("reports", StepStatus::SKIPPED, "Dry run");
        return;
    }
    console::print_heading("Step 8:", "Writing reports...");
    const auto manifest_path = reporting::write_manifest(run.manifest, run.config);
    console::print_line("  Manifest: " + manifest_path.string());
    if (run.rhythm)
    {
        reporting::write_json_report(bpm_report(*run.rhythm), "bpm_report.json", run.config);
    }
    if (run.alignment)
    {
        reporting::write_json_report(timing_report(*run.alignment, run.config.target_sr),
                                     "timing_report.json", run.config);
    }
    run.report("reports", StepStatus::DONE);
}

} // namespace ferrow::pipeline
