// The song's bar lines, listed once the stems are trimmed so that they can be placed on the
// attacks the stems really hold. The listing starts as soon as its file is written and runs while
// the other files are converted.
#include "analysis/bar_grid.hpp"
#include "console/console.hpp"
#include "dsp/audio_stream.hpp"
#include "models/time_signature.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace ferrow::pipeline
{
namespace
{

struct BarGridInputs
{
    std::filesystem::path grid_source;
    double bpm = fallback_bpm;
    double downbeat_time = 0.0;
    double trim_offset = 0.0;
    int beats_per_bar = bar_grid::default_beats_per_bar;
};

std::vector<double> bar_lines_of(const BarGridInputs& inputs)
{
    dsp::MonoFile audio(inputs.grid_source);
    const double duration = static_cast<double>(audio.frames()) / audio.sample_rate();
    const std::vector<double> steady = bar_grid::steady_bar_times(
        inputs.bpm, inputs.downbeat_time, inputs.trim_offset, duration, inputs.beats_per_bar);
    return bar_grid::snap_to_attacks(steady, audio);
}

} // namespace

void start_bar_lines(PipelineRun& run)
{
    // The full mix comes first and holds every part's attacks; without one the first stem serves.
    if (run.bar_lines.valid() || run.manifest.stems.empty() || run.config.dry_run)
    {
        return;
    }
    const double bpm = run.manifest.bpm.value_or(fallback_bpm);
    const BarGridInputs inputs{run.manifest.stems.front().output_path, bpm > 0.0 ? bpm : fallback_bpm,
                               run.manifest.downbeat_time, run.trim_offset,
                               static_cast<int>(models::beats_per_bar_of(run.manifest.time_signature))};
    run.bar_lines = std::async(std::launch::async, [inputs] { return bar_lines_of(inputs); });
}

void list_bar_lines(PipelineRun& run)
{
    start_bar_lines(run);
    if (!run.bar_lines.valid())
    {
        return;
    }
    try
    {
        run.manifest.bar_times = run.bar_lines.get();
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("Bar lines not listed: {}", error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
    }
}

} // namespace ferrow::pipeline
