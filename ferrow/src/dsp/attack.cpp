#include "dsp/attack.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ferrow::dsp
{
namespace
{

// An attack must rise this far above what sounds before it, and above −60 dB, to count.
constexpr double min_attack_ratio = 2.0;
constexpr double min_attack_level = 1e-3;
constexpr double rise_seconds = 0.003;      // the sound just after a candidate attack
constexpr double background_seconds = 0.02; // the sound just before it: a period of the lowest notes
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
struct Rise
{
    std::ptrdiff_t at = 0;
    double step = 0.0;
};

std::optional<Rise> strongest_attack(std::span<const float> mono, std::ptrdiff_t centre, std::ptrdiff_t reach,
                                     int sample_rate)
{
    const auto rise = static_cast<std::ptrdiff_t>(rise_seconds * sample_rate);
    const auto before = static_cast<std::ptrdiff_t>(background_seconds * sample_rate);
    const auto step = std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(step_seconds * sample_rate));
    std::optional<Rise> best;
    for (std::ptrdiff_t at = centre - reach; at <= centre + reach; at += step)
    {
        const double after_level = rms(mono, {at, at + rise});
        // Too faint to be an attack whatever came before: most of a sparse stem is, and the
        // background is seven times as long to measure as the rise.
        if (after_level < min_attack_level)
        {
            continue;
        }
        const double before_level = rms(mono, {at - before, at});
        if (after_level < min_attack_ratio * before_level)
        {
            continue;
        }
        if (!best || after_level - before_level > best->step)
        {
            best = Rise{at, after_level - before_level};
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

AttackWindow attack_window(std::size_t signal_length, int sample_rate, double around_seconds,
                           double reach_seconds)
{
    const auto centre = static_cast<std::ptrdiff_t>(std::llround(around_seconds * sample_rate));
    const auto reach = static_cast<std::ptrdiff_t>(reach_seconds * sample_rate);
    // The search reads the first difference of the signal: every attack is a burst of high
    // frequencies, while the cycles of a low note still ringing would look like rises of their own.
    const auto margin = static_cast<std::ptrdiff_t>((rise_seconds + background_seconds) * sample_rate) + 1;
    const std::ptrdiff_t offset = std::max<std::ptrdiff_t>(1, centre - reach - margin);
    const std::ptrdiff_t end =
        std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(signal_length), centre + reach + margin);
    if (end <= offset)
    {
        return {};
    }
    return {static_cast<std::size_t>(offset - 1), static_cast<std::size_t>(end)};
}

std::optional<Attack> attack_start(std::span<const float> mono, int sample_rate, double around_seconds,
                                   double reach_seconds)
{
    const AttackWindow window = attack_window(mono.size(), sample_rate, around_seconds, reach_seconds);
    return attack_start_in(mono.subspan(window.first, window.end - window.first), window, sample_rate,
                           around_seconds, reach_seconds);
}

std::optional<Attack> attack_start_in(std::span<const float> part, const AttackWindow& window,
                                      int sample_rate, double around_seconds, double reach_seconds)
{
    if (window.end <= window.first + 1 || part.size() != window.end - window.first)
    {
        return std::nullopt;
    }
    const auto centre = static_cast<std::ptrdiff_t>(std::llround(around_seconds * sample_rate));
    const auto reach = static_cast<std::ptrdiff_t>(reach_seconds * sample_rate);
    const auto offset = static_cast<std::ptrdiff_t>(window.first) + 1;
    std::vector<float> edges(part.size() - 1);
    for (std::size_t i = 1; i < part.size(); ++i)
    {
        edges[i - 1] = part[i] - part[i - 1];
    }
    const auto rise = strongest_attack(edges, centre - offset, reach, sample_rate);
    if (!rise)
    {
        return std::nullopt;
    }
    const auto lead = static_cast<std::ptrdiff_t>(lead_seconds * sample_rate);
    const std::ptrdiff_t first = first_sound(edges, rise->at, sample_rate) + offset;
    return Attack{static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, first - lead)), rise->step};
}

} // namespace ferrow::dsp
