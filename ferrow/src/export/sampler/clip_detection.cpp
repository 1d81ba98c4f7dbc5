#include "export/sampler/clip_detection.hpp"

#include "export/sampler/clip_candidates.hpp"
#include "export/sampler/clip_measures.hpp"
#include "export/sampler/one_shots.hpp"
#include "export/sampler/stem_features.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace ferrow::sampler
{
namespace
{

constexpr double silence_level = 1e-05;
constexpr double fallback_tempo = 120.0;

void append(std::vector<DetectedClip>& to, std::vector<DetectedClip> from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

std::vector<DetectedClip> detect_in(const StemFeatures& features, const std::filesystem::path& source_path,
                                    models::StemType stem_type, const std::vector<models::Section>& sections,
                                    double tempo_bpm, const StemGuide& guide)
{
    if (features.sample_count() == 0 || features.sample_rate() <= 0)
    {
        return {};
    }
    const double level = features.level();
    if (level < silence_level)
    {
        return {};
    }
    const double tempo = tempo_bpm > 0.0 && std::isfinite(tempo_bpm) ? tempo_bpm : fallback_tempo;
    const double beat_length = 60.0 / tempo;
    const std::vector<double> bar_times =
        guide.bar_times.empty() ? bar_lines_from_start(features.duration(), beat_length, guide.beats_per_bar)
                                : guide.bar_times;
    const StemContext stem{features, source_path, stem_type,          beat_length,
                           level,    bar_times,   guide.beats_per_bar};

    // Loops found by a loop-point finder would come first; this project has none.
    std::vector<DetectedClip> clips;
    const double bar = beat_length * guide.beats_per_bar;
    // Hits heard in the audio are placed section by section, each while its section is read back for
    // its loops and fills.
    std::optional<AudioHits> heard_hits;
    if (offers_one_shots(stem_type) && !guide.midi_notes)
    {
        heard_hits.emplace(features);
    }
    for (const models::Section& section : sections_within_duration(sections, features.duration()))
    {
        // Loops and fills lie on the bar lines nearest the section's ends.
        features.read_ahead(features.slice(section.start_time - bar, section.end_time + bar));
        if (heard_hits)
        {
            heard_hits->place_until(section.end_time + bar);
        }
        append(clips, loop_candidates(stem, section));
        append(clips, fill_candidates(stem, section));
    }
    clips = limit_clip_set(drop_repeated_shorter_loops(dedupe_clips(std::move(clips))), clips_per_stem);
    if (offers_one_shots(stem_type))
    {
        const std::vector<StemHit> hits =
            heard_hits ? heard_hits->finish() : hits_from_notes(*guide.midi_notes);
        append(clips, one_shot_candidates(stem, hits));
        std::stable_sort(clips.begin(), clips.end(), clip_sort_less);
    }
    // Previews cost a pass over the clip's samples, so only the survivors get one.
    for (DetectedClip& clip : clips)
    {
        clip.waveform = waveform_preview(features.samples(features.slice(clip.start_time, clip.end_time)));
    }
    return clips;
}

} // namespace

std::vector<DetectedClip> detect_clips(std::span<const float> samples, int sample_rate,
                                       const std::filesystem::path& source_path, models::StemType stem_type,
                                       const std::vector<models::Section>& sections, double tempo_bpm,
                                       const StemGuide& guide)
{
    return detect_in(StemFeatures(samples, sample_rate), source_path, stem_type, sections, tempo_bpm, guide);
}

std::vector<DetectedClip> detect_stem_clips(const std::filesystem::path& stem_path,
                                            models::StemType stem_type,
                                            const std::vector<models::Section>& sections, double tempo_bpm,
                                            const StemGuide& guide, std::size_t workers)
{
    return detect_in(StemFeatures(stem_path, workers), stem_path, stem_type, sections, tempo_bpm, guide);
}

} // namespace ferrow::sampler
