/*
 * Averages per-beat values by phase, wraps scores as cues and sums weighted cues into one
 * estimate, judging single cues and the total with the same two helpers so that ties and margins
 * follow one rule.
 */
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
    PhaseScores sorted = scores;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // Scores {4, 1, 3, 0} give (4 - 3) / 4 = 0.25; testing for a positive best avoids dividing by
    // zero.
    return sorted[0] > 0.0 ? (sorted[0] - sorted[1]) / sorted[0] : 0.0;
}
} // namespace

Cue make_cue(std::string name, const PhaseScores& scores, double weight)
{
    return {std::move(name), scores, weight, best_phase(scores), contrast(scores)};
}

PhaseScores phase_means(std::span<const double> per_beat)
{
    PhaseScores sums{};
    std::array<std::size_t, phases> counts{};
    for (std::size_t i = 0; i < per_beat.size(); ++i)
    {
        sums[i % phases] += per_beat[i];
        ++counts[i % phases];
    }
    for (std::size_t p = 0; p < phases; ++p)
    {
        sums[p] = counts[p] > 0 ? sums[p] / static_cast<double>(counts[p]) : 0.0;
    }
    return sums;
}

Estimate combine(std::vector<Cue> cues)
{
    PhaseScores total{};
    for (const Cue& cue : cues)
    {
        const auto [low, high] = std::minmax_element(cue.scores.begin(), cue.scores.end());
        if (*high <= *low || cue.weight <= 0.0)
        {
            continue;
        }
        for (std::size_t p = 0; p < phases; ++p)
        {
            // With weight 2, scores {1, 3, 2, 1} add {0, 2, 1, 0}, so a cue's own scale does not
            // affect its say.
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
    // Moved only after the loop above, which still reads the names and choices.
    estimate.cues = std::move(cues);
    return estimate;
}

} // namespace ferrow::downbeat
