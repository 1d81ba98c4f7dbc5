/*
 * Measures how much kick energy falls between tracked beats, and prepends evenly spaced beats
 * ahead of the first one.
 */
#include "analysis/beat_grid_repair.hpp"

#include <algorithm>
#include <cmath>

namespace ferrow::bpm_detection
{
namespace
{
double kick_at(std::span<const float> kick, std::size_t frame)
{
    return frame < kick.size() ? static_cast<double>(kick[frame]) : 0.0;
}
} // namespace

double offbeat_kick_ratio(std::span<const float> kick, std::span<const std::size_t> beats)
{
    if (beats.size() < 2)
    {
        return 0.0;
    }
    double on = 0.0;
    double between = 0.0;
    for (std::size_t i = 0; i + 1 < beats.size(); ++i)
    {
        on += kick_at(kick, beats[i]);
        // Adding 1 rounds odd midpoints up: beats 10 and 15 read frame 13.
        between += kick_at(kick, (beats[i] + beats[i + 1] + 1) / 2);
    }
    if (between <= 0.0)
    {
        return 0.0;
    }
    return on > 0.0 ? between / on : HUGE_VAL;
}

std::vector<std::size_t> extend_to_sound_start(std::span<const std::size_t> beats, double period,
                                               double sound_start, std::size_t max_added)
{
    std::vector<std::size_t> earlier;
    if (!beats.empty() && period > 0.0)
    {
        const double earliest = std::max(0.0, sound_start - period / 4.0);
        double next = static_cast<double>(beats.front()) - period;
        // With a first beat at 50, period 20 and sound start 12, the limit is 7: 30 and 10 are
        // added, and -10 ends the loop. The limit is never below 0, so the unsigned cast stays
        // valid.
        while (earlier.size() < max_added && std::round(next) >= earliest)
        {
            earlier.push_back(static_cast<std::size_t>(std::round(next)));
            next -= period;
        }
    }
    std::vector<std::size_t> extended(earlier.rbegin(), earlier.rend());
    extended.insert(extended.end(), beats.begin(), beats.end());
    return extended;
}

} // namespace ferrow::bpm_detection
