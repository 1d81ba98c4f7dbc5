// What the steps of one processing run share, and the steps themselves in run order.
#pragma once

#include "analysis/bpm_detection.hpp"
#include "models/config.hpp"
#include "models/models.hpp"
#include "pipeline/audio_conversions.hpp"
#include "pipeline/progress.hpp"

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::pipeline
{

// Used wherever a step needs a tempo and the analysis gave none.
inline constexpr double fallback_bpm = 120.0;

struct PipelineRun
{
    const config::TavrinPrepConfig& config;
    const progress::ProgressCallback& on_progress;
    models::ProjectInventory inventory;
    models::ProcessingManifest manifest;
    std::optional<bpm_detection::RhythmAnalysis> rhythm; // with the user's tempo adjustments applied
    std::optional<models::AlignmentResult> alignment;
    double trim_offset = 0.0;            // seconds cut from the start of every audio and MIDI file
    files::OutputFolderLock output_lock; // held from the creation of the output folders to the end
    // Running from the moment the trim offset is known until the audio step has collected them.
    std::unique_ptr<AudioConversions> conversions;
    // Listed from the first file written while the other files are converted.
    std::future<std::vector<double>> bar_lines;

    void report(std::string_view step, progress::StepStatus status, const std::string& detail = {}) const;
    void add_warning(std::string text) { manifest.warnings.push_back(std::move(text)); }
};

// False when the song has no audio at all, which ends the run.
bool discover_files(PipelineRun& run);
void create_output_dirs(PipelineRun& run);
// Reads the song once for the trim and the analysis, and starts the audio conversions while the
// tempo is tracked when the trim offset does not depend on the analysis (alignment::trim_before_tempo).
void detect_tempo(PipelineRun& run);
void align(PipelineRun& run);
// Starts the conversions with the run's trim offset unless they are running already.
void start_audio(PipelineRun& run);
void process_audio(PipelineRun& run);
// Starts listing the bar lines once the first file is written, unless they are listed already.
void start_bar_lines(PipelineRun& run);
// Fills the manifest's bar_times from the tempo, beat 1 and the trimmed full mix (or first stem).
void list_bar_lines(PipelineRun& run);
void clean_midi(PipelineRun& run);
void separate_stems(PipelineRun& run);
void run_advanced_features(PipelineRun& run);
void export_live_set(PipelineRun& run);
void export_sampler(PipelineRun& run);
void write_reports(PipelineRun& run);

} // namespace ferrow::pipeline
