#include "export/sampler/clip_candidates.hpp"

#include "export/sampler/clip_naming.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClipKind;
using models::StemType;

constexpr double tiny_level = 1e-08;
constexpr double min_section_seconds = 0.25;
constexpr std::array<std::size_t, 3> loop_bars = {4, 2, 1};
constexpr std::array<int, 2> short_fill_beats = {2, 1};
constexpr double silence_share_of_level = 0.05;
constexpr double max_silent_share = 0.5;

double relative_level(double energy, double level)
{
    return energy / std::max(level, tiny_level);
}

// Fills only what all kinds share. The caller still has to set the start beat, length in beats,
// confidence and role.
DetectedClip make_clip(const StemContext& stem, SamplerClipKind kind, const std::string& section_label,
                       double start, double end, SampleRange range)
{
    DetectedClip clip;
    clip.source_path = stem.source_path;
    clip.stem_type = stem.stem_type;
    clip.kind = kind;
    clip.section_label = section_label;
    clip.start_time = start;
    clip.end_time = end;
    clip.signature = stem.features.fingerprint(range);
    return clip;
}

} // namespace

std::vector<models::Section> sections_within_duration(const std::vector<models::Section>& sections,
                                                      double duration)
{
    std::vector<models::Section> within;
    for (models::Section section : sections)
    {
        // The inner maximum keeps the upper bound from dropping below the lower one, which
        // `std::clamp` requires. In a stem of 180 s, a section from 170 to 200 s becomes 170 to
        // 180 s, while one from 179.9 s shrinks to 0.1 s and is dropped.
        section.start_time = std::clamp(section.start_time, 0.0, std::max(0.0, duration));
        section.end_time =
            std::clamp(section.end_time, section.start_time, std::max(section.start_time, duration));
        if (section.end_time - section.start_time >= min_section_seconds)
        {
            within.push_back(std::move(section));
        }
    }
    // Also reached by a stem shorter than 0.25 s, which no section can survive, so the result is
    // never empty.
    if (within.empty())
    {
        within.push_back({.label = "full_song", .start_time = 0.0, .end_time = duration});
    }
    return within;
}

std::vector<double> bar_lines_from_start(double duration, double beat_length, int beats_per_bar)
{
    std::vector<double> lines;
    const double bar = beat_length * beats_per_bar;
    if (!(bar > 0.0))
    {
        return lines;
    }
    for (double index = 0.0; index * bar <= duration + 1e-9; index += 1.0)
    {
        lines.push_back(index * bar);
    }
    return lines;
}

BarSpan section_bars(std::span<const double> bar_times, const models::Section& section)
{
    const auto nearest = [bar_times](double time)
    {
        const auto after = std::lower_bound(bar_times.begin(), bar_times.end(), time);
        if (after == bar_times.end())
        {
            return bar_times.size() - 1;
        }
        const auto index = static_cast<std::size_t>(after - bar_times.begin());
        return index > 0 && time - bar_times[index - 1] < *after - time ? index - 1 : index;
    };
    if (bar_times.empty())
    {
        return {};
    }
    return {nearest(section.start_time), nearest(section.end_time)};
}

double silent_share(const StemFeatures& features, SampleRange range, double level, double beat_length)
{
    const auto window =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(beat_length * features.sample_rate())));
    std::size_t windows = 0;
    std::size_t silent = 0;
    for (std::size_t first = range.first; first < range.last; first += window)
    {
        ++windows;
        if (features.rms({first, std::min(range.last, first + window)}) < silence_share_of_level * level)
        {
            ++silent;
        }
    }
    return windows == 0 ? 1.0 : static_cast<double>(silent) / static_cast<double>(windows);
}

std::vector<DetectedClip> loop_candidates(const StemContext& stem, const models::Section& section)
{
    const double beat = stem.beat_length;
    const BarSpan bars = section_bars(stem.bar_times, section);
    // One walk along the bars serves every loop length, so a stem read from its file is read once;
    // the loops still come longest first, each length in bar order.
    std::array<std::vector<DetectedClip>, loop_bars.size()> by_length;
    for (std::size_t bar = bars.first; bar < bars.last; ++bar)
    {
        for (std::size_t l = 0; l < loop_bars.size(); ++l)
        {
            const std::size_t length_bars = loop_bars[l];
            if ((bar - bars.first) % length_bars != 0 || bar + length_bars > bars.last)
            {
                continue;
            }
            const double length =
                static_cast<double>(length_bars * static_cast<std::size_t>(stem.beats_per_bar));
            const double start = stem.bar_times[bar];
            const double end = start + length * beat;
            if (end > stem.features.duration())
            {
                continue; // a loop must be its whole length, or it drifts off the grid as it repeats
            }
            const SampleRange range = stem.features.slice(start, end);
            const double energy = stem.features.rms(range);
            if (range.empty() || energy < 0.1 * stem.level ||
                silent_share(stem.features, range, stem.level, beat) > max_silent_share)
            {
                continue;
            }
            const double density = onset_density(stem.features.onset_count(range), length);
            DetectedClip clip = make_clip(stem, SamplerClipKind::LOOP, section.label, start, end, range);
            clip.start_beat = start / beat;
            clip.length_beats = length;
            clip.confidence = std::min(1.0, 0.25 + relative_level(energy, stem.level) * 0.45 + density * 0.3);
            clip.role = role_name(section.label, stem.stem_type, SamplerClipKind::LOOP, length, 1);
            by_length[l].push_back(std::move(clip));
        }
    }
    std::vector<DetectedClip> clips;
    for (std::vector<DetectedClip>& loops : by_length)
    {
        clips.insert(clips.end(), std::make_move_iterator(loops.begin()),
                     std::make_move_iterator(loops.end()));
    }
    return clips;
}

std::vector<DetectedClip> fill_candidates(const StemContext& stem, const models::Section& section)
{
    const double beat = stem.beat_length;
    const BarSpan bars = section_bars(stem.bar_times, section);
    if (bars.last <= bars.first)
    {
        return {};
    }
    const bool needs_movement = stem.stem_type != StemType::FX && stem.stem_type != StemType::DRUMS &&
                                stem.stem_type != StemType::PERCUSSION;
    const SamplerClipKind kind =
        stem.stem_type == StemType::FX ? SamplerClipKind::TRANSITION : SamplerClipKind::FILL;
    // A section of one bar already has that bar as its loop.
    std::vector<int> lengths;
    if (bars.last - bars.first > 1)
    {
        lengths.push_back(stem.beats_per_bar);
    }
    for (const int beats : short_fill_beats)
    {
        if (beats < stem.beats_per_bar)
        {
            lengths.push_back(beats);
        }
    }
    const double end = stem.bar_times[bars.last];
    std::vector<DetectedClip> clips;
    for (const int length : lengths)
    {
        const double start = end - length * beat;
        const SampleRange range = stem.features.slice(start, end);
        const double energy = stem.features.rms(range);
        if (range.empty() || energy < 0.12 * stem.level ||
            silent_share(stem.features, range, stem.level, beat) > max_silent_share)
        {
            continue;
        }
        const double flux = spectral_flux(stem.features.samples(range));
        if (needs_movement && flux < 0.04)
        {
            continue;
        }
        DetectedClip clip = make_clip(stem, kind, section.label, start, end, range);
        clip.start_beat = start / beat;
        clip.length_beats = length;
        clip.confidence = std::min(1.0, 0.45 + flux + relative_level(energy, stem.level) * 0.25);
        clip.role = role_name(section.label, stem.stem_type, kind, length, 1);
        clips.push_back(std::move(clip));
    }
    return clips;
}

bool offers_one_shots(StemType stem_type)
{
    switch (stem_type)
    {
    case StemType::DRUMS:
    case StemType::PERCUSSION:
    case StemType::VOCALS:
    case StemType::BACKING_VOCALS:
    case StemType::FX:
    case StemType::SAMPLE:
        return true;
    default:
        return false;
    }
}

} // namespace ferrow::sampler
