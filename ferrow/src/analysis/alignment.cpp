#include "analysis/alignment.hpp"

#include "analysis/song_pass.hpp"
#include "analysis/sound_start.hpp"
#include "dsp/parallel_each.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace ferrow::alignment
{
namespace
{

std::vector<const models::DiscoveredFile*> audio_files(const models::ProjectInventory& inventory)
{
    std::vector<const models::DiscoveredFile*> files;
    for (const auto& stem : inventory.stems)
    {
        files.push_back(&stem);
    }
    if (inventory.full_mix)
    {
        files.push_back(&*inventory.full_mix);
    }
    return files;
}

} // namespace

models::AlignmentResult compute_alignment(const models::BPMResult& result, std::int64_t target_sr)
{
    // The negated comparison also rejects NaN, which a plain bpm <= 0 would let through.
    if (!(result.bpm > 0.0) || !std::isfinite(result.bpm))
    {
        throw std::invalid_argument("alignment needs a positive tempo");
    }
    const auto rate = static_cast<double>(target_sr);
    // The offset is rounded to a whole sample, but the beat length keeps its fraction: 124 BPM at
    // 44100 Hz gives about 21338.71, and rounding it would add up over many beats.
    return {.offset_seconds = result.downbeat_time,
            .offset_samples = static_cast<std::int64_t>(std::nearbyint(result.downbeat_time * rate)),
            .bpm = result.bpm,
            .samples_per_beat = 60.0 / result.bpm * rate};
}

TempoAdjustment adjust_tempo(const models::BPMResult& analysed, const config::TavrinPrepConfig& config)
{
    TempoAdjustment adjustment{analysed, false, std::nullopt, std::nullopt};
    auto& result = adjustment.result;
    if (config.beat_offset != 0)
    {
        // Beats are shifted at the analysed tempo, before any override or snapping. At 120 BPM a
        // downbeat at 0.3 s moves to 1.3 s with an offset of 2, and stops at 0 with -1.
        const double beat = 60.0 / analysed.bpm;
        result.downbeat_time =
            std::max(0.0, analysed.downbeat_time + static_cast<double>(config.beat_offset) * beat);
        adjustment.downbeat_shifted = true;
    }
    // An override wins over snapping. Both optionals keep the replaced tempo, not the new one:
    // snapping 123.6 to 124 stores 123.6, and a tempo that is already whole leaves snapped_bpm
    // empty.
    if (config.bpm_override)
    {
        adjustment.overridden_bpm = result.bpm;
        result.bpm = *config.bpm_override;
    }
    else if (config.snap_bpm)
    {
        const double snapped = std::nearbyint(result.bpm);
        if (snapped != result.bpm)
        {
            adjustment.snapped_bpm = result.bpm;
            result.bpm = snapped;
        }
    }
    return adjustment;
}

std::optional<double> shared_silence_end(const models::ProjectInventory& inventory,
                                         const std::optional<bpm_detection::RhythmAnalysis>& analysis)
{
    std::vector<std::filesystem::path> files;
    std::optional<double> earliest;
    const auto take = [&earliest](std::optional<double> start)
    {
        if (start && (!earliest || *start < *earliest))
        {
            earliest = start;
        }
    };
    for (const models::DiscoveredFile* file : audio_files(inventory))
    {
        if (analysis && file->path == analysis->source)
        {
            take(analysis->sound_start);
        }
        else
        {
            files.push_back(file->path);
        }
    }
    std::vector<std::optional<double>> starts(files.size());
    dsp::parallel_each(files.size(), dsp::file_workers(),
                       [&](std::size_t i) { starts[i] = bpm_detection::scan_sound_start(files[i]); });
    std::for_each(starts.begin(), starts.end(), take);
    return earliest;
}

bool trim_needs_every_file(const config::TavrinPrepConfig& config)
{
    return config.align_downbeat && config.align_mode != "none" && config.align_mode != "downbeat";
}

std::optional<double> trim_before_tempo(const config::TavrinPrepConfig& config,
                                        const bpm_detection::SongPass& pass)
{
    if (!config.align_downbeat || config.align_mode == "none")
    {
        return 0.0;
    }
    if (!trim_needs_every_file(config))
    {
        return std::nullopt;
    }
    return pass.earliest_sound_start();
}

double choose_trim_offset(const config::TavrinPrepConfig& config, const models::ProjectInventory& inventory,
                          const std::optional<bpm_detection::RhythmAnalysis>& analysis)
{
    if (!config.align_downbeat || config.align_mode == "none")
    {
        return 0.0;
    }
    if (config.align_mode == "downbeat")
    {
        return analysis ? analysis->result.downbeat_time : 0.0;
    }
    const double fallback = analysis ? analysis->result.leading_silence : 0.0;
    // One file that fails to decode discards the whole scan, and the analysed leading silence, or
    // 0 without an analysis, is used instead.
    try
    {
        return shared_silence_end(inventory, analysis).value_or(fallback);
    }
    catch (const std::exception&)
    {
        return fallback;
    }
}

} // namespace ferrow::alignment
