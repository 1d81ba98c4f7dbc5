/*
 * Proposes clips from one analysed stem: loops and fills inside a section, one-shots across the
 * whole stem. `sections_within_duration` fits the sections to the stem's length, so that the loop
 * and fill searches work on audio that exists. Each search slices the stem's features, rejects
 * slices that are quiet relative to `stem.level`, and scores the rest with a confidence of at most
 * 1. The stem context is only read, so the searches don't depend on each other's order.
 */
#include "export/sampler/clip_candidates.hpp"

#include "export/sampler/clip_naming.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClipKind;
using models::StemType;

// Floor for the divisor in `relative_level`, so a silent stem doesn't cause a division by zero.
constexpr double tiny_level = 1e-08;
constexpr double min_section_seconds = 0.25;
constexpr std::array<double, 4> loop_lengths = {16.0, 8.0, 4.0, 2.0};
constexpr std::array<double, 2> fill_lengths = {4.0, 2.0};
constexpr std::size_t max_one_shots = 12;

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

std::vector<DetectedClip> loop_candidates(const StemContext& stem, const models::Section& section)
{
    const double beat = stem.beat_length;
    const double section_beats = std::max(0.0, (section.end_time - section.start_time) / beat);
    // The slack forgives a section that starts slightly off the beat: from beat 0.04 to beat 16 is
    // only 15.96 beats, yet a 16-beat loop from beat 0 is still offered.
    const double longest = std::min(16.0, section_beats + 0.05);
    // Loops sit on whole beats. The start goes to the nearest beat, so it can precede the section
    // by up to half a beat, while the end is rounded down.
    const double first_beat = std::max(0.0, std::nearbyint(section.start_time / beat));
    const double last_beat = std::max(first_beat, std::floor(section.end_time / beat));
    std::vector<DetectedClip> clips;
    for (const double length : loop_lengths)
    {
        if (length > longest)
        {
            continue;
        }
        // Lengths of 4 beats and more advance by 4 beats, so the longer loops overlap: beats 0 to
        // 32 give 16-beat loops at 0, 4, 8, 12 and 16. Two-beat loops follow each other without
        // overlap.
        const double step = std::min(4.0, length);
        for (double b = first_beat; b + length <= last_beat + 0.01; b += step)
        {
            const double start = b * beat;
            const double end = (b + length) * beat;
            const SampleRange range = stem.features.slice(start, end);
            const double energy = stem.features.rms(range);
            if (range.empty() || energy < 0.1 * stem.level)
            {
                continue;
            }
            const double density = onset_density(stem.features.onset_count(range), length);
            DetectedClip clip = make_clip(stem, SamplerClipKind::LOOP, section.label, start, end, range);
            clip.start_beat = b;
            clip.length_beats = length;
            // A loop as loud as the stem's level with a density of 0.5 scores 0.25 + 0.45 + 0.15 =
            // 0.85.
            clip.confidence = std::min(1.0, 0.25 + relative_level(energy, stem.level) * 0.45 + density * 0.3);
            clip.role = role_name(section.label, stem.stem_type, SamplerClipKind::LOOP, length, 1);
            clips.push_back(std::move(clip));
        }
    }
    return clips;
}

std::vector<DetectedClip> fill_candidates(const StemContext& stem, const models::Section& section)
{
    const double beat = stem.beat_length;
    if ((section.end_time - section.start_time) / beat < 4.0)
    {
        return {};
    }
    // Stems of the other kinds must also show some spectral change, or a steady held sound at the
    // section's end would count as a fill.
    const bool needs_movement = stem.stem_type != StemType::FX && stem.stem_type != StemType::DRUMS &&
                                stem.stem_type != StemType::PERCUSSION;
    const SamplerClipKind kind =
        stem.stem_type == StemType::FX ? SamplerClipKind::TRANSITION : SamplerClipKind::FILL;
    std::vector<DetectedClip> clips;
    for (const double length : fill_lengths)
    {
        // Measured back from the section's end, so both lengths finish together: with beats of 0.5
        // s and an end at 16 s, they start at 14 s and 15 s.
        const double start = std::max(section.start_time, section.end_time - length * beat);
        const double end = std::min(section.end_time, start + length * beat);
        const SampleRange range = stem.features.slice(start, end);
        const double energy = stem.features.rms(range);
        if (range.empty() || energy < 0.12 * stem.level)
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
        // With a flux of 0.1 and a slice at the stem's level, this gives 0.45 + 0.1 + 0.25 = 0.8.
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

std::vector<DetectedClip> one_shot_candidates(const StemContext& stem)
{
    const double beat = stem.beat_length;
    const double rate = static_cast<double>(stem.features.sample_rate());
    // Hits closer than 80 ms are one sound (a flam, a ringing tail), not two one-shots.
    const auto min_gap = std::max<std::size_t>(1, static_cast<std::size_t>(rate * 0.08 / StemFeatures::hop));
    // Half a beat, but no less than 0.18 s: beats of 0.5 s give 0.25 s, beats of 0.3 s give 0.18
    // s. The cap of two beats matters only when a beat is shorter than 0.09 s.
    const double window = std::min(std::max(0.18, beat * 0.5), beat * 2.0);
    const double duration = stem.features.duration();

    struct Hit
    {
        double score;
        double time;
        SampleRange range;
    };
    std::vector<Hit> hits;
    for (const double time : stem.features.backtracked_onsets(min_gap))
    {
        const SampleRange range = stem.features.slice(time, std::min(time + window, duration));
        if (range.empty())
        {
            continue;
        }
        // The peak is weighed in because a short hit followed by silence has a low RMS over the
        // window.
        const double score = 0.6 * stem.features.rms(range) + 0.4 * peak_level(stem.features.samples(range));
        if (score >= 0.18 * stem.level)
        {
            hits.push_back({score, time, range});
        }
    }
    // Strongest first, and the later hit first among equals. The order decides both which hits
    // survive the cut to twelve and the number each one gets in its role.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b)
                     { return a.score != b.score ? a.score > b.score : a.time > b.time; });
    hits.resize(std::min(hits.size(), max_one_shots));

    std::vector<DetectedClip> clips;
    for (std::size_t n = 0; n < hits.size(); ++n)
    {
        const Hit& hit = hits[n];
        // Must match the end used for slicing above, so that the clip's times and its fingerprint
        // cover the same audio.
        const double end = std::min(hit.time + window, duration);
        DetectedClip clip = make_clip(stem, SamplerClipKind::ONE_SHOT, "one_shots", hit.time, end, hit.range);
        clip.start_beat = hit.time / beat;
        // Taken from the real end, so a hit near the end of the stem reports its shortened length.
        clip.length_beats = (end - hit.time) / beat;
        clip.confidence = std::min(1.0, 0.35 + relative_level(hit.score, stem.level) * 0.45);
        clip.role = role_name("one_shot", stem.stem_type, SamplerClipKind::ONE_SHOT, clip.length_beats,
                              static_cast<int>(n + 1));
        clips.push_back(std::move(clip));
    }
    return clips;
}

} // namespace ferrow::sampler
