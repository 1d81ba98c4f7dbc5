#include "analysis/tempo_level.hpp"

#include "analysis/beat_grid_repair.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace ferrow::bpm_detection
{
namespace
{
// The sixteenth_share from which the tracked beat is itself divided in four: halving it would
// leave a beat of eight, which hardly any song plays.
constexpr double divided_in_four = 0.2;
// The division in three of a compound beat: its thirds reach this share of the beat, and this
// many times what sounds halfway or at its quarters.
constexpr double least_third = 0.2;
constexpr double thirds_over_duple = 1.5;
// A tracked grid whose beats hardly stand out of their midpoints, and how much more a slower grid's
// beats must stand out of their thirds.
constexpr double blurred_beat = 0.6;
constexpr double clearer_beat = 0.8;
constexpr std::array<double, 1> halfway{0.5};
constexpr std::array<double, 2> thirds{1.0 / 3.0, 2.0 / 3.0};
constexpr std::array<double, 2> quarters{0.25, 0.75};
// Lag correlations of the kicks at which a pattern repeats, and below which it does not.
constexpr double repeats = 0.8;
constexpr double differs = 0.4;

// The balance below which a grid is read as the eighths of a beat half as fast.
double halving_balance(double bpm)
{
    if (bpm > fastest_tapped_bpm)
    {
        return 0.8;
    }
    if (bpm / 2.0 < slowest_tapped_bpm)
    {
        return 0.35;
    }
    return 0.6;
}

double median(std::vector<double>& values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

std::optional<double> composer_level(double audio_bpm, double composer_bpm)
{
    for (const double ratio : {1.0, 0.5, 2.0})
    {
        if (std::abs(composer_bpm - ratio * audio_bpm) <= 0.01 * ratio * audio_bpm)
        {
            return ratio;
        }
    }
    return std::nullopt;
}

std::optional<double> composer_beat_level(double audio_bpm, double composer_bpm, bool compound)
{
    if (!compound)
    {
        return composer_level(audio_bpm, composer_bpm);
    }
    constexpr double dotted = 2.0 / 3.0;
    if (const auto level = composer_level(audio_bpm, dotted * composer_bpm))
    {
        return level;
    }
    if (const auto level = composer_level(audio_bpm, composer_bpm))
    {
        return *level * dotted;
    }
    return std::nullopt;
}

double beat_parity_balance(std::span<const float> onsets, std::span<const std::size_t> beats)
{
    if (beats.size() < 4)
    {
        return 1.0;
    }
    std::array<std::vector<double>, 2> parities;
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        parities[i % 2].push_back(peak_near_beat(onsets, beats[i]));
    }
    const auto quantile = [](std::vector<double> values, double share)
    {
        const auto at =
            values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), at, values.end());
        return *at;
    };
    const bool even_stronger = quantile(parities[0], 0.5) >= quantile(parities[1], 0.5);
    const double strong = quantile(parities[even_stronger ? 0 : 1], 0.5);
    const double weak = quantile(parities[even_stronger ? 1 : 0], 0.75);
    return strong > 0.0 ? std::min(1.0, weak / strong) : 1.0;
}

double lag_correlation(std::span<const double> per_beat, std::size_t lag)
{
    constexpr std::size_t fewest_pairs = 8;
    if (per_beat.size() < lag + fewest_pairs)
    {
        return 0.0;
    }
    const std::size_t pairs = per_beat.size() - lag;
    const auto earlier = per_beat.first(pairs);
    const auto later = per_beat.subspan(lag, pairs);
    const double mean_earlier =
        std::accumulate(earlier.begin(), earlier.end(), 0.0) / static_cast<double>(pairs);
    const double mean_later = std::accumulate(later.begin(), later.end(), 0.0) / static_cast<double>(pairs);
    double covariance = 0.0;
    double variance_earlier = 0.0;
    double variance_later = 0.0;
    for (std::size_t i = 0; i < pairs; ++i)
    {
        covariance += (earlier[i] - mean_earlier) * (later[i] - mean_later);
        variance_earlier += (earlier[i] - mean_earlier) * (earlier[i] - mean_earlier);
        variance_later += (later[i] - mean_later) * (later[i] - mean_later);
    }
    const double scale = std::sqrt(variance_earlier * variance_later);
    return scale > 0.0 ? covariance / scale : 0.0;
}

namespace
{
// The median over beat intervals of the weakest (or the strongest) onset peak at `fractions` of the
// way to the next beat, against the median peak at the beats.
double share_between(std::span<const float> onsets, std::span<const std::size_t> beats,
                     std::span<const double> fractions, bool strongest)
{
    if (beats.size() < 4)
    {
        return 0.0;
    }
    std::vector<double> on_beats;
    std::vector<double> between;
    for (std::size_t i = 0; i + 1 < beats.size(); ++i)
    {
        const auto length = static_cast<double>(beats[i + 1] - beats[i]);
        on_beats.push_back(peak_near_beat(onsets, beats[i]));
        double picked = strongest ? 0.0 : std::numeric_limits<double>::infinity();
        for (const double fraction : fractions)
        {
            const auto at = beats[i] + static_cast<std::size_t>(std::lround(fraction * length));
            const double peak = peak_near_beat(onsets, at);
            picked = strongest ? std::max(picked, peak) : std::min(picked, peak);
        }
        between.push_back(picked);
    }
    const double beat = median(on_beats);
    return beat > 0.0 ? median(between) / beat : 0.0;
}
} // namespace

double division_share(std::span<const float> onsets, std::span<const std::size_t> beats,
                      std::span<const double> fractions)
{
    return share_between(onsets, beats, fractions, false);
}

double strongest_between_share(std::span<const float> onsets, std::span<const std::size_t> beats,
                               std::span<const double> fractions)
{
    return share_between(onsets, beats, fractions, true);
}

double sixteenth_share(std::span<const float> onsets, std::span<const std::size_t> beats)
{
    return division_share(onsets, beats, quarters);
}

bool divided_in_three(std::span<const float> onsets, std::span<const std::size_t> beats)
{
    const double third = division_share(onsets, beats, thirds);
    const double duple =
        std::min(division_share(onsets, beats, halfway), division_share(onsets, beats, quarters));
    return third >= least_third && third >= thirds_over_duple * duple;
}

bool beats_blur_with_their_midpoints(std::span<const float> onsets, std::span<const std::size_t> beats)
{
    return division_share(onsets, beats, halfway) >= blurred_beat;
}

bool slower_is_the_beat(std::span<const float> onsets, std::span<const std::size_t> tracked,
                        std::span<const std::size_t> slower)
{
    const double midpoints = division_share(onsets, tracked, halfway);
    return midpoints >= blurred_beat && division_share(onsets, slower, thirds) >= least_third &&
           strongest_between_share(onsets, slower, thirds) <= clearer_beat * midpoints;
}

std::optional<std::size_t> clearest_compound_beat(std::span<const float> onsets,
                                                  std::span<const std::size_t> tracked,
                                                  std::span<const std::span<const std::size_t>> candidates)
{
    std::optional<std::size_t> chosen;
    double clearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        const double between = strongest_between_share(onsets, candidates[i], thirds);
        if (slower_is_the_beat(onsets, tracked, candidates[i]) && between < clearest)
        {
            chosen = i;
            clearest = between;
        }
    }
    return chosen;
}

std::vector<double> quarter_notes_of_dotted(std::span<const double> dotted, std::size_t anchor)
{
    std::vector<double> quarters;
    if (anchor >= dotted.size())
    {
        return quarters;
    }
    // Counted in thirds of a dotted beat from beat 0, the anchor lies at 3 × anchor and a quarter
    // every two thirds from it, so the first quarter is the one at the anchor's parity.
    for (std::size_t third = anchor % 2;; third += 2)
    {
        const std::size_t at = third / 3;
        const std::size_t rest = third % 3;
        if (at >= dotted.size() || (rest > 0 && at + 1 >= dotted.size()))
        {
            break;
        }
        quarters.push_back(
            dotted[at] + (rest > 0 ? (dotted[at + 1] - dotted[at]) * static_cast<double>(rest) / 3.0 : 0.0));
    }
    return quarters;
}

bool repeats_only_after_eight(std::span<const double> per_beat)
{
    return lag_correlation(per_beat, 8) >= repeats && lag_correlation(per_beat, 2) < differs &&
           lag_correlation(per_beat, 4) < differs;
}

bool repeats_only_after_six(std::span<const double> per_beat)
{
    return lag_correlation(per_beat, 6) >= repeats && lag_correlation(per_beat, 2) < differs &&
           lag_correlation(per_beat, 4) < differs && lag_correlation(per_beat, 3) < repeats;
}

double audio_level(std::span<const float> onsets, std::span<const float> kick_energy,
                   std::span<const std::size_t> beats, double bpm)
{
    if (beat_parity_balance(onsets, beats) < halving_balance(bpm) &&
        sixteenth_share(onsets, beats) < divided_in_four)
    {
        return 0.5;
    }
    std::vector<double> kicks;
    kicks.reserve(beats.size());
    for (const std::size_t beat : beats)
    {
        kicks.push_back(peak_near_beat(kick_energy, beat));
    }
    return bpm / 2.0 >= slowest_tapped_bpm &&
                   (repeats_only_after_eight(kicks) || repeats_only_after_six(kicks))
               ? 0.5
               : 1.0;
}

} // namespace ferrow::bpm_detection
