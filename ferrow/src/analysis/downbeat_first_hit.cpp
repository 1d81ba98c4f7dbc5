/*
 * Finds the earliest beat reaching half of a high-ranked strength.
 */
#include "analysis/downbeat_first_hit.hpp"

#include <algorithm>
#include <vector>

namespace ferrow::downbeat
{

std::optional<std::size_t> first_strong_beat(std::span<const double> strength)
{
    if (strength.empty())
    {
        return std::nullopt;
    }
    std::vector<double> sorted(strength.begin(), strength.end());
    // For 40 beats this is index 38, the second largest; for 20 or fewer it is the largest.
    const auto loud = sorted.begin() + static_cast<std::ptrdiff_t>((19 * sorted.size()) / 20);
    std::nth_element(sorted.begin(), loud, sorted.end());
    const double threshold = 0.5 * *loud;
    if (threshold <= 0.0)
    {
        return std::nullopt;
    }
    const auto first = std::find_if(strength.begin(), strength.end(),
                                    [threshold](double value) { return value >= threshold; });
    // The ranked value itself passes this positive threshold, so the search always finds a beat.
    return static_cast<std::size_t>(first - strength.begin());
}

} // namespace ferrow::downbeat
