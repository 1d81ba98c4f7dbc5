#include "analysis/bar_grid.hpp"

#include "dsp/attack.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ferrow::bar_grid
{
namespace
{

// Beat 1 usually carries the strongest hit of its bar; a bar line whose nearest attack is far
// fainter than that (a hat in a break, a note's tail at the song's end) is better left on the grid.
constexpr double min_share_of_typical_rise = 0.25;

// The bar lines moved onto the attacks that attack_at(time) finds near them.
template <typename AttackAt>
std::vector<double> snapped_lines(std::span<const double> bar_times, int sample_rate, AttackAt&& attack_at)
{
    std::vector<std::optional<dsp::Attack>> attacks;
    std::vector<double> rises;
    for (const double time : bar_times)
    {
        attacks.push_back(attack_at(time));
        if (attacks.back())
        {
            rises.push_back(attacks.back()->rise);
        }
    }
    std::nth_element(rises.begin(), rises.begin() + static_cast<std::ptrdiff_t>(rises.size() / 2),
                     rises.end());
    const double typical = rises.empty() ? 0.0 : rises[rises.size() / 2];

    std::vector<double> snapped;
    snapped.reserve(bar_times.size());
    for (std::size_t i = 0; i < bar_times.size(); ++i)
    {
        double placed = bar_times[i];
        if (attacks[i] && attacks[i]->rise >= min_share_of_typical_rise * typical)
        {
            placed = static_cast<double>(attacks[i]->start) / sample_rate;
        }
        if (!snapped.empty() && placed <= snapped.back())
        {
            placed = bar_times[i];
        }
        snapped.push_back(placed);
    }
    return snapped;
}

} // namespace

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
    return snapped_lines(bar_times, sample_rate,
                         [&](double time)
                         { return dsp::attack_start(mono, sample_rate, time, window_seconds); });
}

std::vector<double> snap_to_attacks(std::span<const double> bar_times, dsp::MonoFile& file,
                                    double window_seconds)
{
    const int sample_rate = file.sample_rate();
    return snapped_lines(bar_times, sample_rate,
                         [&](double time)
                         {
                             const auto window =
                                 dsp::attack_window(file.frames(), sample_rate, time, window_seconds);
                             return dsp::attack_start_in(file.read(window.first, window.end), window,
                                                         sample_rate, time, window_seconds);
                         });
}

} // namespace ferrow::bar_grid
