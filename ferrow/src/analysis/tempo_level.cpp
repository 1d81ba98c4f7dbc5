#include "analysis/tempo_level.hpp"

#include "analysis/beat_grid_repair.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ferrow::bpm_detection
{
namespace
{
constexpr double fastest_tapped_bpm = 180.0;
constexpr double slowest_tapped_bpm = 60.0;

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

double beat_parity_balance(std::span<const float> onsets, std::span<const std::size_t> beats)
{
    if (beats.size() < 4)
    {
        return 1.0;
    }
    std::array<std::vector<double>, 2> parities;
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        parities[i % 2].push_back(onset_at_beat(onsets, beats[i]));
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

double audio_level(std::span<const float> onsets, std::span<const std::size_t> beats, double bpm)
{
    return beat_parity_balance(onsets, beats) < halving_balance(bpm) ? 0.5 : 1.0;
}

} // namespace ferrow::bpm_detection
