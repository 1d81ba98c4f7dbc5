#include "analysis/section_detection.hpp"

#include "analysis/bar_features.hpp"
#include "analysis/bar_grid.hpp"
#include "analysis/mix_features.hpp"
#include "analysis/section_labels.hpp"
#include "analysis/section_segmentation.hpp"
#include "dsp/audio_stream.hpp"
#include "dsp/parallel_each.hpp"
#include "midi/midi_reader.hpp"
#include "models/feature_run.hpp"
#include "models/time_signature.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace ferrow::sections
{
namespace
{

constexpr std::string_view method = "bar_stem_midi_repetition";

// The scale is the number of steps per unit: 1000 keeps milliseconds and 100 keeps hundredths, so
// 0.756 at scale 100 becomes 0.76.
double round_to(double value, double scale)
{
    return std::nearbyint(value * scale) / scale;
}

models::Section section_of(const std::string& label, double start, double end, std::size_t first_bar,
                           std::size_t end_bar, double confidence)
{
    return {label,
            round_to(start, 1000.0),
            round_to(end, 1000.0),
            static_cast<std::int64_t>(first_bar) + 1,
            static_cast<std::int64_t>(end_bar) + 1,
            round_to(std::clamp(confidence, 0.0, 1.0), 100.0)};
}

// The length of a mix of `samples` samples, in seconds; an empty mix has no sections to find.
double mix_duration(std::size_t samples)
{
    if (samples == 0)
    {
        throw std::invalid_argument("The audio is empty; there are no sections to detect");
    }
    return static_cast<double>(samples) / analysis_rate;
}

// The detection once the mix is described per bar and the stems are reduced to their RMS per bar.
models::SectionDetectionResult sections_of(BarFeatures features, const std::vector<BarSpan>& bars,
                                           double duration, const std::vector<std::vector<double>>& stem_rms,
                                           std::span<const midi::Instrument> midi_parts)
{
    add_stem_features(features, stem_rms);
    add_midi_features(features, midi_parts, bars);

    const std::vector<SectionStart> starts = section_starts(features);
    std::vector<BarRun> runs;
    for (std::size_t i = 0; i < starts.size(); ++i)
    {
        runs.push_back({starts[i].bar, i + 1 < starts.size() ? starts[i + 1].bar : bars.size()});
    }
    const std::vector<std::string> labels =
        bars.empty() ? std::vector<std::string>{"verse"} : label_sections(features, runs);
    models::SectionDetectionResult result;
    result.method = method;
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        const double start = i == 0 ? 0.0 : bars[runs[i].first_bar].start;
        const double end = i + 1 < runs.size() ? bars[runs[i].end_bar].start : duration;
        result.sections.push_back(
            section_of(labels[i], start, end, runs[i].first_bar, runs[i].end_bar, starts[i].confidence));
    }
    return result;
}

// What `read` makes of a stem, or nothing with a note in `skipped` when the stem cannot be read.
template <typename Read>
auto read_stem(const std::filesystem::path& stem, std::vector<std::string>& skipped, Read read)
    -> std::optional<decltype(read())>
{
    try
    {
        return read();
    }
    catch (const std::exception& error)
    {
        skipped.push_back(fmt::format("{}: {}", stem.filename().string(), error.what()));
        return std::nullopt;
    }
}

std::optional<std::vector<float>> decoded_stem(const std::filesystem::path& stem,
                                               std::vector<std::string>& skipped)
{
    return read_stem(stem, skipped, [&] { return dsp::decode_mono_streaming(stem, analysis_rate).samples; });
}

// A stem's RMS per bar, worked out while it streams so that it is never held whole.
std::optional<std::vector<double>> streamed_stem_rms(const std::filesystem::path& stem,
                                                     std::span<const BarSpan> bars,
                                                     std::vector<std::string>& skipped)
{
    return read_stem(stem, skipped,
                     [&]
                     {
                         StreamedBarRms rms(bars, analysis_rate);
                         dsp::stream_mono(stem, analysis_rate,
                                          [&rms](std::span<const float> block) { rms.add(block); });
                         return rms.rms();
                     });
}

// Each stem's loudness per bar, the stems streamed side by side; the loudness of those read and the
// notes of those that could not be come in the stems' order.
std::vector<std::vector<double>> streamed_stems_rms(const std::vector<std::filesystem::path>& stems,
                                                    std::span<const BarSpan> bars,
                                                    std::vector<std::string>& skipped)
{
    std::vector<std::optional<std::vector<double>>> found(stems.size());
    std::vector<std::vector<std::string>> notes(stems.size());
    dsp::parallel_each(stems.size(), dsp::file_workers(),
                       [&](std::size_t i) { found[i] = streamed_stem_rms(stems[i], bars, notes[i]); });
    std::vector<std::vector<double>> stem_rms;
    for (std::size_t i = 0; i < stems.size(); ++i)
    {
        if (found[i])
        {
            stem_rms.push_back(std::move(*found[i]));
        }
        skipped.insert(skipped.end(), notes[i].begin(), notes[i].end());
    }
    return stem_rms;
}

std::vector<midi::Instrument> midi_parts_of(const std::vector<std::filesystem::path>& files,
                                            std::vector<std::string>& skipped)
{
    std::vector<midi::Instrument> parts;
    for (const auto& file : files)
    {
        try
        {
            for (auto& part : midi::read_midi_file(file).instruments)
            {
                parts.push_back(std::move(part));
            }
        }
        catch (const std::exception& error)
        {
            skipped.push_back(fmt::format("{}: {}", file.filename().string(), error.what()));
        }
    }
    return parts;
}

} // namespace

models::SectionDetectionResult detect_sections_in(const SongSignals& song, std::span<const double> bar_times)
{
    const double duration = mix_duration(song.mix.size());
    const std::vector<BarSpan> bars = bars_of(bar_times, duration);
    BarFeatures features;
    add_mix_features(features, song.mix, bars, analysis_rate);
    std::vector<std::vector<double>> stem_rms;
    for (const auto& stem : song.stems)
    {
        stem_rms.push_back(bar_rms(stem, bars, analysis_rate));
    }
    return sections_of(std::move(features), bars, duration, stem_rms, song.midi_parts);
}

SongSources song_sources(const std::filesystem::path& main_audio, const models::ProjectInventory& inventory)
{
    SongSources sources{main_audio, {}, {}};
    for (const models::DiscoveredFile& stem : inventory.stems)
    {
        sources.stems.push_back(stem.path);
    }
    for (const models::DiscoveredFile& midi : inventory.midi_files)
    {
        sources.midi_files.push_back(midi.path);
    }
    return sources;
}

std::vector<double> steady_source_bar_times(const models::ProjectInventory& inventory, double bpm,
                                            double downbeat_time, const std::string& time_signature)
{
    double longest = inventory.full_mix ? inventory.full_mix->duration_seconds.value_or(0.0) : 0.0;
    for (const models::DiscoveredFile& stem : inventory.stems)
    {
        longest = std::max(longest, stem.duration_seconds.value_or(0.0));
    }
    return bar_grid::steady_bar_times(bpm, downbeat_time, 0.0, longest,
                                      static_cast<int>(models::beats_per_bar_of(time_signature)));
}

SongSignals load_song_signals(const SongSources& sources, std::vector<std::string>& skipped)
{
    SongSignals song;
    song.mix = dsp::decode_mono_streaming(sources.mix, analysis_rate).samples;
    for (const auto& stem : sources.stems)
    {
        if (auto samples = decoded_stem(stem, skipped))
        {
            song.stems.push_back(std::move(*samples));
        }
    }
    song.midi_parts = midi_parts_of(sources.midi_files, skipped);
    return song;
}

models::SectionDetectionResult detect_sections(const SongSources& sources, std::span<const double> bar_times,
                                               std::vector<std::string>& skipped)
{
    // The mix streams through its features and each stem into its loudness per bar, so that none
    // is held whole.
    StreamedMixFeatures mix(bar_times, analysis_rate);
    dsp::stream_mono(sources.mix, analysis_rate, [&mix](std::span<const float> block) { mix.add(block); });
    const double duration = mix_duration(mix.samples());
    BarFeatures features;
    const std::vector<BarSpan> bars = mix.finish(features);
    const std::vector<std::vector<double>> stem_rms = streamed_stems_rms(sources.stems, bars, skipped);
    return sections_of(std::move(features), bars, duration, stem_rms,
                       midi_parts_of(sources.midi_files, skipped));
}

std::pair<models::SectionDetectionResult, models::FeatureInvocation>
run_detect_sections(const SongSources& sources, std::span<const double> bar_times,
                    const config::TavrinPrepConfig& config)
{
    std::vector<std::string> skipped;
    auto run = models::run_feature(
        {"detect_sections", "detect-sections", "sections.json"}, "report", config,
        models::SectionDetectionResult{}, [&] { return detect_sections(sources, bar_times, skipped); },
        [](const models::SectionDetectionResult& found)
        {
            std::string summary = fmt::format("{} sections detected", found.sections.size());
            for (std::size_t i = 0; i < found.sections.size(); ++i)
            {
                summary += (i == 0 ? ": " : ", ") + found.sections[i].label;
            }
            return summary;
        });
    for (const std::string& note : skipped)
    {
        run.second.warnings.push_back("detect-sections left out " + note);
    }
    return run;
}

} // namespace ferrow::sections
