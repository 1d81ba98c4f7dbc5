#include "analysis/downbeat_cues.hpp"

#include <algorithm>

namespace ferrow::downbeat
{
namespace
{
std::size_t best_phase(const PhaseScores& scores)
{
    return static_cast<std::size_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
}

double contrast(const PhaseScores& scores)
{
    if (scores.size() < 2)
    {
        return 0.0;
    }
    PhaseScores sorted = scores;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    return sorted[0] > 0.0 ? (sorted[0] - sorted[1]) / sorted[0] : 0.0;
}
} // namespace

Cue make_cue(std::string name, const PhaseScores& scores, double weight)
{
    return {std::move(name), scores, weight, best_phase(scores), contrast(scores)};
}

PhaseScores phase_means(std::span<const double> per_beat, std::size_t beats_per_bar)
{
    if (per_beat.empty() || beats_per_bar == 0)
    {
        return {};
    }
    PhaseScores sums(beats_per_bar, 0.0);
    std::vector<std::size_t> counts(beats_per_bar, 0);
    for (std::size_t i = 0; i < per_beat.size(); ++i)
    {
        sums[i % beats_per_bar] += per_beat[i];
        ++counts[i % beats_per_bar];
    }
    for (std::size_t p = 0; p < beats_per_bar; ++p)
    {
        sums[p] = counts[p] > 0 ? sums[p] / static_cast<double>(counts[p]) : 0.0;
    }
    return sums;
}

Estimate combine(std::vector<Cue> cues)
{
    std::size_t beats_per_bar = 0;
    for (const Cue& cue : cues)
    {
        beats_per_bar = std::max(beats_per_bar, cue.scores.size());
    }
    PhaseScores total(beats_per_bar, 0.0);
    for (const Cue& cue : cues)
    {
        if (cue.scores.size() != beats_per_bar || cue.weight <= 0.0)
        {
            continue;
        }
        const auto [low, high] = std::minmax_element(cue.scores.begin(), cue.scores.end());
        if (*high <= *low)
        {
            continue;
        }
        for (std::size_t p = 0; p < beats_per_bar; ++p)
        {
            total[p] += cue.weight * (cue.scores[p] - *low) / (*high - *low);
        }
    }
    Estimate estimate;
    estimate.phase = best_phase(total);
    estimate.margin = contrast(total);
    for (const Cue& cue : cues)
    {
        if (cue.weight > 0.0 && cue.strength > 0.0 && cue.phase == estimate.phase && estimate.margin > 0.0)
        {
            estimate.decided_by.push_back(cue.name);
        }
    }
    estimate.cues = std::move(cues);
    return estimate;
}

} // namespace ferrow::downbeat
