/*
 * Picks peaks from a curve in one pass from left to right, testing each index against the previous
 * peak, a local maximum and a local mean. The order matters, because an accepted peak suppresses
 * the indexes that follow it.
 */
#include "dsp/peaks.hpp"

#include <algorithm>
#include <stdexcept>

namespace ferrow::dsp
{
namespace
{
struct Window
{
    std::size_t begin;
    std::size_t end;
};

Window window_around(std::size_t n, std::size_t before, std::size_t after, std::size_t length)
{
    // The comparison keeps the unsigned subtraction from wrapping. For n = 2, before = 4, after =
    // 3 and length 10 the window is [0, 5).
    return {n >= before ? n - before : 0, std::min(length, n + after)};
}

// Running sums make every window mean O(1).
std::vector<double> prefix_sums(std::span<const float> x)
{
    std::vector<double> sums(x.size() + 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        sums[i + 1] = sums[i] + static_cast<double>(x[i]);
    }
    return sums;
}
} // namespace

std::vector<std::size_t> peak_pick(std::span<const float> x, const PeakPickConfig& config)
{
    // An end of at least n + 1 keeps both windows non-empty, so the maximum exists and the mean's
    // divisor is not zero.
    if (config.post_max == 0 || config.post_avg == 0)
    {
        throw std::invalid_argument("peak picking windows must include the current index");
    }
    const auto sums = prefix_sums(x);
    std::vector<std::size_t> peaks;
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        // After a peak at 10 with a wait of 3, the next possible one is 14.
        if (x[n] == 0.0f || (!peaks.empty() && n <= peaks.back() + config.wait))
        {
            continue;
        }
        const auto around = window_around(n, config.pre_max, config.post_max, x.size());
        // Equal values pass, so a plateau can yield several peaks when wait is 0.
        if (*std::max_element(x.begin() + static_cast<std::ptrdiff_t>(around.begin),
                              x.begin() + static_cast<std::ptrdiff_t>(around.end)) != x[n])
        {
            continue;
        }
        const auto average = window_around(n, config.pre_avg, config.post_avg, x.size());
        const double mean =
            (sums[average.end] - sums[average.begin]) / static_cast<double>(average.end - average.begin);
        if (static_cast<double>(x[n]) >= mean + static_cast<double>(config.delta))
        {
            peaks.push_back(n);
        }
    }
    return peaks;
}

} // namespace ferrow::dsp
