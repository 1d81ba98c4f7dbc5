#include "analysis/meter.hpp"

#include "analysis/downbeat_cues.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ferrow::meter
{
namespace
{
// Below this the accents of a bar length are noise: a song read in bars of a length it does not
// have still shows some contrast between its positions over a few bars.
constexpr double least_contrast = 0.15;
// How much more clearly three beats must stand out than two or four: duple bars are far more
// common, and a groove heard in threes for a few bars is no waltz.
constexpr double triple_margin = 1.5;
// Bars of two seen in bars of four: the position opposite the strongest reaches this share of it
// (above the weakest position), the ones between stay below the second share.
constexpr double march_opposite = 0.6;
constexpr double march_between = 0.5;

// Series that carry accents at all; the others add nothing.
std::size_t accented_series(std::span<const std::vector<double>> series)
{
    return static_cast<std::size_t>(std::count_if(
        series.begin(), series.end(),
        [](const std::vector<double>& values)
        { return std::any_of(values.begin(), values.end(), [](double value) { return value > 0.0; }); }));
}

std::vector<double> combined_accents(std::span<const std::vector<double>> series)
{
    std::size_t beats = 0;
    for (const auto& values : series)
    {
        beats = std::max(beats, values.size());
    }
    std::vector<double> sum(beats, 0.0);
    for (const auto& values : series)
    {
        if (values.size() != beats)
        {
            continue;
        }
        const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(beats);
        if (!(mean > 0.0))
        {
            continue;
        }
        for (std::size_t i = 0; i < beats; ++i)
        {
            sum[i] += values[i] / mean;
        }
    }
    return sum;
}

double contrast(const downbeat::PhaseScores& means)
{
    const double best = *std::max_element(means.begin(), means.end());
    if (!(best > 0.0))
    {
        return 0.0;
    }
    const auto count = static_cast<double>(means.size());
    const double mean = std::accumulate(means.begin(), means.end(), 0.0) / count;
    return (best - mean) / best * count / (count - 1.0);
}

bool halves_of_a_bar_of_four(const downbeat::PhaseScores& means)
{
    const auto best = static_cast<std::size_t>(std::max_element(means.begin(), means.end()) - means.begin());
    const double low = *std::min_element(means.begin(), means.end());
    const double top = means[best] - low;
    if (!(top > 0.0))
    {
        return false;
    }
    const double opposite = means[(best + 2) % 4] - low;
    const double between = std::max(means[(best + 1) % 4], means[(best + 3) % 4]) - low;
    return opposite >= march_opposite * top && between <= march_between * top;
}
} // namespace

std::size_t beats_per_bar_of_accents(std::span<const std::vector<double>> per_beat_series)
{
    const auto accents = combined_accents(per_beat_series);
    if (accents.size() < 4 * most_beats_per_bar)
    {
        return most_beats_per_bar;
    }
    const auto in_fours = downbeat::phase_means(accents, 4);
    const double two = contrast(downbeat::phase_means(accents, 2));
    const double three = contrast(downbeat::phase_means(accents, 3));
    const double four = contrast(in_fours);
    if (three >= least_contrast && three > triple_margin * std::max(two, four))
    {
        return 3;
    }
    if (two >= least_contrast && accented_series(per_beat_series) >= 2 && halves_of_a_bar_of_four(in_fours))
    {
        return 2;
    }
    return most_beats_per_bar;
}

std::optional<Meter> meter_of_midi(std::span<const midi::MidiFile> files, double felt_bpm)
{
    if (files.empty() || files.front().time_signatures.empty() || files.front().tempo_changes.empty())
    {
        return std::nullopt;
    }
    const auto& signature = files.front().time_signatures.front();
    const auto meter = models::known_meter(signature.numerator, signature.denominator);
    if (!meter)
    {
        return std::nullopt;
    }
    const double beat_bpm = files.front().tempo_changes.front().bpm() * (meter->compound ? 2.0 / 3.0 : 1.0);
    return std::abs(beat_bpm - felt_bpm) <= 0.01 * felt_bpm ? meter : std::nullopt;
}

Meter felt_meter(std::size_t beats, bool compound_beats)
{
    return {beats, compound_beats && beats != 3};
}

} // namespace ferrow::meter
