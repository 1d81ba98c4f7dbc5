#include "analysis/bar_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace ferrow::bar_grid
{
namespace
{

// An attack must rise this far above what sounds before it, and above −60 dB, to move a bar line.
constexpr double min_attack_ratio = 2.0;
constexpr double min_attack_level = 1e-3;
constexpr double rise_seconds = 0.003;       // the sound just after a candidate attack
constexpr double background_seconds = 0.005; // the sound just before it
constexpr double step_seconds = 0.0005;
// The first sound is where the attack has climbed this share of the way from the background to its
// peak; the line goes a little before it, so a clip cut there starts on silence, not mid-attack.
constexpr double first_sound_share = 0.05;
constexpr double lead_seconds = 0.0005;

struct Span
{
    std::ptrdiff_t begin = 0;
    std::ptrdiff_t end = 0;
};

double rms(std::span<const float> mono, Span span)
{
    span.begin = std::clamp<std::ptrdiff_t>(span.begin, 0, static_cast<std::ptrdiff_t>(mono.size()));
    span.end = std::clamp<std::ptrdiff_t>(span.end, span.begin, static_cast<std::ptrdiff_t>(mono.size()));
    if (span.end == span.begin)
    {
        return 0.0;
    }
    double sum = 0.0;
    for (std::ptrdiff_t i = span.begin; i < span.end; ++i)
    {
        const double value = mono[static_cast<std::size_t>(i)];
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(span.end - span.begin));
}

double peak(std::span<const float> mono, Span span)
{
    double loudest = 0.0;
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, span.begin);
         i < std::min<std::ptrdiff_t>(span.end, static_cast<std::ptrdiff_t>(mono.size())); ++i)
    {
        loudest = std::max(loudest, static_cast<double>(std::abs(mono[static_cast<std::size_t>(i)])));
    }
    return loudest;
}

// The sample where the strongest rise within the window begins, if any rise counts as an attack.
std::optional<std::ptrdiff_t> strongest_attack(std::span<const float> mono, std::ptrdiff_t centre,
                                               std::ptrdiff_t reach, int sample_rate)
{
    const auto rise = static_cast<std::ptrdiff_t>(rise_seconds * sample_rate);
    const auto before = static_cast<std::ptrdiff_t>(background_seconds * sample_rate);
    const auto step = std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(step_seconds * sample_rate));
    std::optional<std::ptrdiff_t> best;
    double best_rise = 0.0;
    for (std::ptrdiff_t at = centre - reach; at <= centre + reach; at += step)
    {
        const double after_level = rms(mono, {at, at + rise});
        const double before_level = rms(mono, {at - before, at});
        if (after_level < min_attack_level || after_level < min_attack_ratio * before_level)
        {
            continue;
        }
        if (after_level - before_level > best_rise)
        {
            best_rise = after_level - before_level;
            best = at;
        }
    }
    return best;
}

std::ptrdiff_t first_sound(std::span<const float> mono, std::ptrdiff_t attack, int sample_rate)
{
    const auto rise = static_cast<std::ptrdiff_t>(rise_seconds * sample_rate);
    const auto before = static_cast<std::ptrdiff_t>(background_seconds * sample_rate);
    const double background = peak(mono, {attack - rise - before, attack - rise});
    const double threshold =
        background + first_sound_share * (peak(mono, {attack, attack + rise}) - background);
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, attack - rise); i < attack + rise; ++i)
    {
        if (i < static_cast<std::ptrdiff_t>(mono.size()) &&
            static_cast<double>(std::abs(mono[static_cast<std::size_t>(i)])) > threshold)
        {
            return i;
        }
    }
    return attack;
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
    std::vector<double> snapped;
    snapped.reserve(bar_times.size());
    const auto reach = static_cast<std::ptrdiff_t>(window_seconds * sample_rate);
    const auto lead = static_cast<std::ptrdiff_t>(lead_seconds * sample_rate);
    for (const double time : bar_times)
    {
        double placed = time;
        const auto centre = static_cast<std::ptrdiff_t>(std::llround(time * sample_rate));
        if (const auto attack = strongest_attack(mono, centre, reach, sample_rate))
        {
            const std::ptrdiff_t start =
                std::max<std::ptrdiff_t>(0, first_sound(mono, *attack, sample_rate) - lead);
            placed = static_cast<double>(start) / sample_rate;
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
