#include "analysis/bar_grid.hpp"

#include "dsp/attack.hpp"

#include <algorithm>
#include <cmath>

namespace ferrow::bar_grid
{

std::vector<double> steady_bar_times(double bpm, double downbeat_source_seconds, double trim_offset,
                                     double duration, int beats_per_bar)
{
    std::vector<double> times;
    if (!(bpm > 0.0) || !(duration > 0.0) || beats_per_bar <= 0)
    {
        return times;
    }
    const double bar = 60.0 / bpm * beats_per_bar;
    const double downbeat = downbeat_source_seconds - trim_offset;
    const double first_index = std::ceil((-start_tolerance_seconds - downbeat) / bar);
    for (double index = first_index;; index += 1.0)
    {
        const double time = downbeat + index * bar;
        if (time > duration + 1e-9)
        {
            break;
        }
        times.push_back(std::max(0.0, time));
    }
    return times;
}

std::vector<double> snap_to_attacks(std::span<const double> bar_times, std::span<const float> mono,
                                    int sample_rate, double window_seconds)
{
    std::vector<double> snapped;
    snapped.reserve(bar_times.size());
    for (const double time : bar_times)
    {
        double placed = time;
        if (const auto attack = dsp::attack_start(mono, sample_rate, time, window_seconds))
        {
            placed = static_cast<double>(*attack) / sample_rate;
        }
        if (!snapped.empty() && placed <= snapped.back())
        {
            placed = time;
        }
        snapped.push_back(placed);
    }
    return snapped;
}

} // namespace ferrow::bar_grid
