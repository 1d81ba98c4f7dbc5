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

double median_onset(std::span<const float> onsets, std::span<const std::size_t> beats)
{
    std::vector<double> values;
    values.reserve(beats.size());
    for (const std::size_t beat : beats)
    {
        values.push_back(peak_near_beat(onsets, beat));
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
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

double peak_near_beat(std::span<const float> envelope, std::size_t frame)
{
    const std::size_t first = frame >= 2 ? frame - 2 : 0;
    const std::size_t last = std::min(frame + 3, envelope.size());
    float peak = 0.0f;
    for (std::size_t i = first; i < last; ++i)
    {
        peak = std::max(peak, envelope[i]);
    }
    return static_cast<double>(peak);
}

std::vector<std::size_t> drop_invented_edge_beats(std::vector<std::size_t> beats, double period,
                                                  std::span<const float> onsets)
{
    if (beats.size() < 3 || !(period > 0.0))
    {
        return beats;
    }
    const double heard = 0.3 * median_onset(onsets, beats);
    const auto invented = [&](std::size_t beat, std::size_t neighbour)
    {
        const double gap = std::abs(static_cast<double>(beat) - static_cast<double>(neighbour));
        return peak_near_beat(onsets, beat) < heard || std::abs(gap - period) > 0.1 * period;
    };
    std::size_t first = 0;
    while (beats.size() - first > 2 && invented(beats[first], beats[first + 1]))
    {
        ++first;
    }
    std::size_t last = beats.size();
    while (last - first > 2 && invented(beats[last - 1], beats[last - 2]))
    {
        --last;
    }
    return {beats.begin() + static_cast<std::ptrdiff_t>(first),
            beats.begin() + static_cast<std::ptrdiff_t>(last)};
}

} // namespace ferrow::bpm_detection
