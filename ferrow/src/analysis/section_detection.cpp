#include "analysis/section_detection.hpp"

#include "dsp/audio_stream.hpp"
#include "dsp/filters.hpp"
#include "dsp/mfcc.hpp"
#include "dsp/novelty.hpp"
#include "dsp/peaks.hpp"
#include "dsp/rms.hpp"
#include "models/feature_run.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string_view>

namespace ferrow::sections
{
namespace
{

constexpr std::size_t hop = 512;
constexpr std::size_t coefficient_count = 13;
constexpr std::size_t recurrence_width = 3;
constexpr std::size_t largest_kernel = 64;
constexpr std::size_t smoothing_width = 5;
constexpr double shortest_section_bars = 4.0;
constexpr std::size_t energy_frame_length = 2048; // the MFCC window
// A boundary must stand out from the novelty around it by this many standard deviations of the
// whole curve, so that the steady ripple inside a section does not split it.
constexpr double boundary_prominence = 0.3;
constexpr std::array<std::string_view, 8> label_order = {"intro",  "verse",  "chorus", "verse",
                                                         "chorus", "bridge", "chorus", "outro"};
constexpr std::string_view method = "mfcc_recurrence_novelty";

double round_to(double value, double scale)
{
    return std::nearbyint(value * scale) / scale;
}

std::size_t frame_of(double seconds)
{
    return static_cast<std::size_t>(seconds * analysis_rate) / hop;
}

std::vector<float> smoothed_novelty(std::span<const float> samples)
{
    const dsp::FrameMatrix timbre = dsp::mfcc(samples, analysis_rate, coefficient_count);
    const std::size_t kernel = std::min(largest_kernel, timbre.frames / 4);
    auto novelty = dsp::recurrence_novelty(timbre, {.width = recurrence_width, .k = {}}, kernel);
    for (float& value : novelty)
    {
        value = std::max(value, 0.0f);
    }
    if (novelty.size() > smoothing_width)
    {
        novelty = dsp::median_filter(novelty, smoothing_width);
    }
    return novelty;
}

double standard_deviation(std::span<const float> values)
{
    const double mean =
        std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    double squares = 0.0;
    for (const float value : values)
    {
        squares += (static_cast<double>(value) - mean) * (static_cast<double>(value) - mean);
    }
    return std::sqrt(squares / static_cast<double>(values.size()));
}

// Frames where a section starts, at least a shortest section apart. Only frames strictly inside
// the audio count: the smoothing can lift the edge frames of very short audio.
std::vector<std::size_t> boundary_frames(std::span<const float> novelty, double bar_seconds, double duration)
{
    const auto shortest = static_cast<std::size_t>(
        std::floor(shortest_section_bars * bar_seconds * analysis_rate / static_cast<double>(hop)));
    const dsp::PeakPickConfig picking{
        .pre_max = shortest / 2,
        .post_max = shortest / 2 + 1,
        .pre_avg = shortest,
        .post_avg = shortest + 1,
        .delta = static_cast<float>(boundary_prominence * standard_deviation(novelty)),
        .wait = shortest};
    auto peaks = dsp::peak_pick(novelty, picking);
    std::erase_if(peaks,
                  [&](std::size_t frame)
                  {
                      const double time = static_cast<double>(frame * hop) / analysis_rate;
                      return time <= 0.0 || time >= duration;
                  });
    return peaks;
}

double mean_energy(std::span<const float> rms, double start, double end)
{
    const std::size_t first = std::min(frame_of(start), rms.size() - 1);
    const std::size_t last = std::clamp(frame_of(end), first + 1, rms.size());
    return std::accumulate(rms.begin() + static_cast<std::ptrdiff_t>(first),
                           rms.begin() + static_cast<std::ptrdiff_t>(last), 0.0) /
           static_cast<double>(last - first);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::int64_t bar_at(double seconds, double bar_seconds)
{
    return static_cast<std::int64_t>(std::nearbyint(seconds / bar_seconds)) + 1;
}

} // namespace

models::SectionDetectionResult detect_sections_in(std::span<const float> samples, double tempo_bpm,
                                                  std::size_t beats_per_bar)
{
    if (!(tempo_bpm > 0.0) || !std::isfinite(tempo_bpm))
    {
        throw std::invalid_argument(fmt::format("Cannot count bars at a tempo of {} BPM", tempo_bpm));
    }
    if (samples.empty())
    {
        throw std::invalid_argument("The audio is empty; there are no sections to detect");
    }
    const double duration = static_cast<double>(samples.size()) / analysis_rate;
    const double bar_seconds = static_cast<double>(beats_per_bar) * 60.0 / tempo_bpm;

    const std::vector<float> novelty = smoothed_novelty(samples);
    const std::vector<std::size_t> starts = boundary_frames(novelty, bar_seconds, duration);
    std::vector<double> bounds{0.0};
    for (const std::size_t frame : starts)
    {
        bounds.push_back(static_cast<double>(frame * hop) / analysis_rate);
    }
    bounds.push_back(duration);

    const std::vector<float> rms = dsp::frame_rms(samples, energy_frame_length, hop);
    std::vector<double> energies;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
    {
        energies.push_back(mean_energy(rms, bounds[i], bounds[i + 1]));
    }
    const double loud = median(energies);
    const double largest_novelty = static_cast<double>(*std::max_element(novelty.begin(), novelty.end()));

    models::SectionDetectionResult result;
    result.method = method;
    for (std::size_t i = 0; i < energies.size(); ++i)
    {
        const double start = bounds[i];
        const double end = bounds[i + 1];
        models::Section section;
        section.label = i < label_order.size() ? label_order[i] : (energies[i] > loud ? "chorus" : "verse");
        section.start_time = round_to(start, 1000.0);
        section.end_time = round_to(end, 1000.0);
        section.start_bar = std::max<std::int64_t>(1, bar_at(start, bar_seconds));
        section.end_bar = std::max(section.start_bar, bar_at(end, bar_seconds));
        const double confidence =
            i == 0 ? 0.5
                   : std::min(1.0, static_cast<double>(novelty[starts[i - 1]]) / (largest_novelty + 1e-8));
        section.confidence = round_to(confidence, 100.0);
        result.sections.push_back(std::move(section));
    }
    // The first section is the list's "intro" whatever its length; the last is the outro.
    result.sections.back().label = "outro";
    return result;
}

models::SectionDetectionResult detect_sections(const std::filesystem::path& audio_path, double tempo_bpm,
                                               std::size_t beats_per_bar)
{
    const dsp::MonoAudio audio = dsp::decode_mono_streaming(audio_path, analysis_rate);
    return detect_sections_in(audio.samples, tempo_bpm, beats_per_bar);
}

std::pair<models::SectionDetectionResult, models::FeatureInvocation>
run_detect_sections(const std::filesystem::path& audio_path, double tempo_bpm,
                    const config::TavrinPrepConfig& config, std::size_t beats_per_bar)
{
    return models::run_feature(
        {"detect_sections", "detect-sections", "sections.json"}, "report", config,
        models::SectionDetectionResult{},
        [&] { return detect_sections(audio_path, tempo_bpm, beats_per_bar); },
        [](const models::SectionDetectionResult& found)
        {
            std::string summary = fmt::format("{} sections detected", found.sections.size());
            for (std::size_t i = 0; i < found.sections.size(); ++i)
            {
                summary += (i == 0 ? ": " : ", ") + found.sections[i].label;
            }
            return summary;
        });
}

} // namespace ferrow::sections
