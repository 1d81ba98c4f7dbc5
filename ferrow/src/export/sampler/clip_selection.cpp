#include "export/sampler/clip_selection.hpp"

#include "dsp/similarity.hpp"

#include "export/sampler/clip_measures.hpp"
#include "export/sampler/clip_naming.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <tuple>

namespace ferrow::sampler
{
namespace
{

constexpr double duplicate_length_tolerance = 0.25;
constexpr double duplicate_similarity = 0.965;

void sort_by_confidence(std::vector<DetectedClip>& clips)
{
    std::stable_sort(clips.begin(), clips.end(),
                     [](const DetectedClip& a, const DetectedClip& b)
                     { return a.confidence > b.confidence; });
}

bool repeats(const DetectedClip& candidate, const DetectedClip& kept)
{
    // One-shots are chosen one per sound already; a soft and a loud take of a drum sound alike.
    return candidate.kind != models::SamplerClipKind::ONE_SHOT && candidate.stem_type == kept.stem_type &&
           candidate.kind == kept.kind &&
           std::abs(candidate.length_beats - kept.length_beats) <= duplicate_length_tolerance &&
           dsp::cosine_similarity(candidate.signature, kept.signature) >= duplicate_similarity;
}

bool shorter_repeat_of(const DetectedClip& shorter, const DetectedClip& longer)
{
    constexpr double same_start_seconds = 0.001;
    return shorter.kind == models::SamplerClipKind::LOOP && longer.kind == models::SamplerClipKind::LOOP &&
           shorter.source_path == longer.source_path && longer.length_beats > shorter.length_beats &&
           std::abs(shorter.start_time - longer.start_time) <= same_start_seconds &&
           dsp::cosine_similarity(shorter.signature, longer.signature) >= duplicate_similarity;
}

} // namespace

std::vector<DetectedClip> drop_repeated_shorter_loops(std::vector<DetectedClip> clips)
{
    std::vector<DetectedClip> kept;
    for (const DetectedClip& candidate : clips)
    {
        if (std::none_of(clips.begin(), clips.end(),
                         [&](const DetectedClip& longer) { return shorter_repeat_of(candidate, longer); }))
        {
            kept.push_back(candidate);
        }
    }
    return kept;
}

bool clip_sort_less(const DetectedClip& a, const DetectedClip& b)
{
    const auto key = [](const DetectedClip& clip)
    {
        return std::make_tuple(section_priority(clip.section_label), stem_priority(clip.stem_type),
                               clip.kind == models::SamplerClipKind::LOOP ? 0 : 1, clip.start_beat,
                               -clip.confidence);
    };
    return key(a) < key(b);
}

std::vector<DetectedClip> dedupe_clips(std::vector<DetectedClip> clips)
{
    sort_by_confidence(clips);
    std::vector<DetectedClip> kept;
    for (DetectedClip& candidate : clips)
    {
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const DetectedClip& k) { return repeats(candidate, k); }))
        {
            kept.push_back(std::move(candidate));
        }
    }
    std::stable_sort(kept.begin(), kept.end(), clip_sort_less);
    return kept;
}

std::vector<DetectedClip> limit_clip_set(std::vector<DetectedClip> clips, std::size_t limit)
{
    if (clips.size() <= limit)
    {
        return clips;
    }
    sort_by_confidence(clips);
    struct Group
    {
        models::StemType stem_type;
        std::deque<DetectedClip> clips; // best first
    };
    std::vector<Group> groups;
    for (DetectedClip& clip : clips)
    {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.stem_type == clip.stem_type; });
        if (group == groups.end())
        {
            groups.push_back({clip.stem_type, {}});
            group = std::prev(groups.end());
        }
        group->clips.push_back(std::move(clip));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b)
                     { return stem_priority(a.stem_type) < stem_priority(b.stem_type); });

    std::vector<DetectedClip> selected;
    std::size_t cursor = 0;
    while (selected.size() < limit && !groups.empty())
    {
        Group& group = groups[cursor % groups.size()];
        selected.push_back(std::move(group.clips.front()));
        group.clips.pop_front();
        // Exhausted types leave before the cursor moves on, so the rotation may skip a type once.
        std::erase_if(groups, [](const Group& g) { return g.clips.empty(); });
        ++cursor;
    }
    std::stable_sort(selected.begin(), selected.end(), clip_sort_less);
    return selected;
}

} // namespace ferrow::sampler
