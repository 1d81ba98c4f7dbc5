#include "package_measures.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace ferrow::fixtures
{
namespace
{

constexpr double step_window_seconds = 0.005;

struct Seams
{
    std::vector<double> wraps;
    std::vector<double> faded_wraps;
    std::vector<double> inner;
};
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

// How far the level dips at a joint: the quietest 1 ms within 5 ms of it against the level of the
// 40 ms around it, in dB. `around` holds 20 ms before the joint, then 20 ms after it.
double joint_dip(std::span<const float> around, int sample_rate)
{
    const auto millisecond = static_cast<std::ptrdiff_t>(sample_rate / 1000);
    const auto joint = static_cast<std::ptrdiff_t>(around.size() / 2);
    const double level = rms(around, 0, static_cast<std::ptrdiff_t>(around.size()));
    double quietest = level;
    for (std::ptrdiff_t at = joint - 5 * millisecond; at < joint + 5 * millisecond; at += millisecond / 4)
    {
        quietest = std::min(quietest, rms(around, at, at + millisecond));
    }
    return db((quietest + 1e-9) / (level + 1e-9));
}

// The 20 ms on each side of `at` in `audio`, the loop read round and round.
std::vector<float> around_joint(std::span<const float> audio, std::ptrdiff_t at, std::ptrdiff_t half)
{
    std::vector<float> samples;
    const auto size = static_cast<std::ptrdiff_t>(audio.size());
    for (std::ptrdiff_t i = at - half; i < at + half; ++i)
    {
        samples.push_back(audio[static_cast<std::size_t>(((i % size) + size) % size)]);
    }
    return samples;
}

// What 5 ms linear fades at both ends would have made of the same clip.
std::vector<float> with_fades(std::span<const float> audio, int sample_rate)
{
    std::vector<float> faded(audio.begin(), audio.end());
    const auto fade = std::min<std::size_t>(static_cast<std::size_t>(sample_rate / 200), faded.size() / 2);
    for (std::size_t i = 0; i < fade; ++i)
    {
        const auto gain = static_cast<float>(static_cast<double>(i) / static_cast<double>(fade - 1));
        faded[i] *= gain;
        faded[faded.size() - 1 - i] *= gain;
    }
    return faded;
}

void measure_seam(const MeasuredClip& clip, double seconds_per_beat, int beats_per_bar, Seams& seams)
{
    const std::span<const float> audio = clip.clip_audio;
    const auto half = static_cast<std::ptrdiff_t>(0.02 * clip.sample_rate);
    const auto size = static_cast<std::ptrdiff_t>(audio.size());
    if (size < 4 * half)
    {
        return;
    }
    seams.wraps.push_back(joint_dip(around_joint(audio, 0, half), clip.sample_rate));
    seams.faded_wraps.push_back(
        joint_dip(around_joint(with_fades(audio, clip.sample_rate), 0, half), clip.sample_rate));
    const double bar = seconds_per_beat * beats_per_bar * clip.sample_rate;
    for (double at = bar; at < static_cast<double>(size) - bar / 2.0; at += bar)
    {
        seams.inner.push_back(joint_dip(around_joint(audio, std::lround(at), half), clip.sample_rate));
    }
}

} // namespace

PackageMeasures measure_package(std::span<const MeasuredClip> clips, std::span<const double> bar_times,
                                double seconds_per_beat, int beats_per_bar,
                                const std::vector<std::vector<std::string>>& bank_names)
{
    PackageMeasures measures;
    Seams seams;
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
            measure_seam(clip, seconds_per_beat, beats_per_bar, seams);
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
    measures.median_wrap_dip_db = median(seams.wraps);
    measures.median_faded_wrap_dip_db = median(seams.faded_wraps);
    measures.median_inner_dip_db = median(seams.inner);
    return measures;
}

} // namespace ferrow::fixtures
