// The song's bar lines, listed once the stems are trimmed so that they can be placed on the
// attacks the stems really hold.
#include "analysis/bar_grid.hpp"
#include "console/console.hpp"
#include "dsp/audio_io.hpp"
#include "models/time_signature.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace ferrow::pipeline
{

void list_bar_lines(PipelineRun& run)
{
    // The full mix comes first and holds every part's attacks; without one the first stem serves.
    if (run.manifest.stems.empty() || run.config.dry_run)
    {
        return;
    }
    const std::filesystem::path& grid_source = run.manifest.stems.front().output_path;
    try
    {
        const dsp::MonoAudio audio = dsp::decode_mono(grid_source);
        if (audio.sample_rate <= 0)
        {
            return;
        }
        const double duration = static_cast<double>(audio.samples.size()) / audio.sample_rate;
        const double bpm = run.manifest.bpm.value_or(fallback_bpm);
        const std::vector<double> steady = bar_grid::steady_bar_times(
            bpm > 0.0 ? bpm : fallback_bpm, run.manifest.downbeat_time, run.trim_offset, duration,
            static_cast<int>(models::beats_per_bar_of(run.manifest.time_signature)));
        run.manifest.bar_times = bar_grid::snap_to_attacks(steady, audio.samples, audio.sample_rate);
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("Bar lines not listed: {}", error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
    }
}

} // namespace ferrow::pipeline
