#include "package_measures.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace ferrow::fixtures
{
namespace
{

constexpr double step_window_seconds = 0.005;
constexpr double same_moment_seconds = 0.010;
constexpr double sounding_db = -40.0;

double nearest_distance(std::span<const double> times, double time)
{
    double best = 1e9;
    for (const double t : times)
    {
        best = std::min(best, std::abs(t - time));
    }
    return best;
}

double rms(std::span<const float> samples, std::ptrdiff_t first, std::ptrdiff_t last)
{
    first = std::clamp<std::ptrdiff_t>(first, 0, static_cast<std::ptrdiff_t>(samples.size()));
    last = std::clamp<std::ptrdiff_t>(last, first, static_cast<std::ptrdiff_t>(samples.size()));
    double sum = 0.0;
    for (std::ptrdiff_t i = first; i < last; ++i)
    {
        const double value = samples[static_cast<std::size_t>(i)];
        sum += value * value;
    }
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0.0;
}

double db(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-9));
}

// The level step at sample `at` of `audio`, where `after` follows it (the loop's start at its wrap).
double level_step(std::span<const float> before, std::ptrdiff_t before_end, std::span<const float> after,
                  std::ptrdiff_t after_start, std::ptrdiff_t window)
{
    const double level_before = rms(before, before_end - window, before_end);
    const double level_after = rms(after, after_start, after_start + window);
    return db((level_after + 1e-9) / (level_before + 1e-9));
}

double median(std::vector<double> values)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

bool half_silent(const MeasuredClip& clip, double seconds_per_beat)
{
    const auto window = static_cast<std::ptrdiff_t>(std::lround(seconds_per_beat * clip.sample_rate));
    const auto first = static_cast<std::ptrdiff_t>(std::lround(clip.start_time * clip.sample_rate));
    const auto last = static_cast<std::ptrdiff_t>(std::lround(clip.end_time * clip.sample_rate));
    std::size_t windows = 0;
    std::size_t silent = 0;
    for (std::ptrdiff_t at = first; at < last; at += std::max<std::ptrdiff_t>(1, window))
    {
        ++windows;
        silent += rms(clip.stem, at, std::min(last, at + window)) < 0.05 * clip.stem_level ? 1U : 0U;
    }
    return windows > 0 && 2 * silent > windows;
}

std::vector<double> note_starts(std::span<const midi::Note> notes)
{
    std::vector<double> starts;
    for (const midi::Note& note : notes)
    {
        starts.push_back(note.start);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

void measure_one_shot(const MeasuredClip& clip, PackageMeasures& measures)
{
    const std::vector<double> starts = note_starts(clip.notes);
    // The sound of a generated hit begins on its note-on.
    const auto attack = std::lower_bound(starts.begin(), starts.end(), clip.start_time);
    const bool on_attack = attack != starts.end() && *attack - clip.start_time <= attack_lead_seconds + 1e-4;
    measures.one_shots_on_attack += on_attack ? 1U : 0U;
    if (attack == starts.end())
    {
        return;
    }
    const double first_hit = *attack;
    const auto next = std::upper_bound(starts.begin(), starts.end(), first_hit + same_moment_seconds);
    const bool single = next == starts.end() || *next >= clip.end_time;
    measures.one_shots_single_hit += single ? 1U : 0U;

    const auto window = static_cast<std::ptrdiff_t>(step_window_seconds * clip.sample_rate);
    const auto first = static_cast<std::ptrdiff_t>(std::lround(clip.start_time * clip.sample_rate));
    const auto last = static_cast<std::ptrdiff_t>(std::lround(clip.end_time * clip.sample_rate));
    double loudest = 0.0;
    for (std::ptrdiff_t at = first; at + window <= last; at += window)
    {
        loudest = std::max(loudest, rms(clip.stem, at, at + window));
    }
    // Cut while sounding: the stem still sounds right after the cut, and no next hit explains the cut.
    const bool before_next_hit = next != starts.end() && *next - clip.end_time < 0.005;
    const double after_cut = rms(clip.stem, last, last + 2 * window);
    if (!before_next_hit && loudest > 0.0 && db(after_cut / loudest) > sounding_db)
    {
        ++measures.one_shots_cut_sounding;
    }
}

void measure_seam(const MeasuredClip& clip, double seconds_per_beat, int beats_per_bar,
                  std::vector<double>& wraps, std::vector<double>& inner)
{
    const std::span<const float> audio = clip.clip_audio;
    const auto window = static_cast<std::ptrdiff_t>(step_window_seconds * clip.sample_rate);
    const auto size = static_cast<std::ptrdiff_t>(audio.size());
    if (size < 4 * window)
    {
        return;
    }
    wraps.push_back(level_step(audio, size, audio, 0, window));
    const double bar = seconds_per_beat * beats_per_bar * clip.sample_rate;
    for (double at = bar; at < static_cast<double>(size) - bar / 2.0; at += bar)
    {
        const auto line = static_cast<std::ptrdiff_t>(std::lround(at));
        inner.push_back(level_step(audio, line, audio, line, window));
    }
}

} // namespace

PackageMeasures measure_package(std::span<const MeasuredClip> clips, std::span<const double> bar_times,
                                double seconds_per_beat, int beats_per_bar,
                                const std::vector<std::vector<std::string>>& bank_names)
{
    PackageMeasures measures;
    std::vector<double> wraps;
    std::vector<double> inner;
    for (const MeasuredClip& clip : clips)
    {
        if (clip.kind == "loop")
        {
            ++measures.loops;
            const bool on_bar = nearest_distance(bar_times, clip.start_time) <= bar_tolerance_seconds;
            const double bars = clip.length_beats / beats_per_bar;
            measures.loops_on_bar += on_bar ? 1U : 0U;
            measures.whole_bar_loops += on_bar && std::abs(bars - std::round(bars)) < 1e-3 ? 1U : 0U;
            measures.half_silent_loops_and_fills += half_silent(clip, seconds_per_beat) ? 1U : 0U;
            measure_seam(clip, seconds_per_beat, beats_per_bar, wraps, inner);
        }
        else if (clip.kind == "fill" || clip.kind == "transition")
        {
            ++measures.fills;
            measures.fills_ending_on_bar +=
                nearest_distance(bar_times, clip.end_time) <= bar_tolerance_seconds ? 1U : 0U;
            measures.half_silent_loops_and_fills += half_silent(clip, seconds_per_beat) ? 1U : 0U;
        }
        else
        {
            ++measures.one_shots;
            measures.drum_one_shots += clip.stem_type == "drums" ? 1U : 0U;
            measures.half_silent_one_shots += half_silent(clip, seconds_per_beat) ? 1U : 0U;
            measure_one_shot(clip, measures);
        }
    }
    for (const auto& names : bank_names)
    {
        std::map<std::string, std::size_t> uses;
        for (const std::string& name : names)
        {
            ++uses[name];
        }
        for (const auto& [name, count] : uses)
        {
            measures.duplicate_names += count > 1 ? count : 0;
        }
    }
    measures.median_wrap_step_db = median(wraps);
    measures.median_inner_step_db = median(inner);
    return measures;
}

} // namespace ferrow::fixtures
