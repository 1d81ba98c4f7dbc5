// The arithmetic that decides which frames a recurrence matrix links and how strongly. The whole
// matrix and its band near the diagonal both use it, so that they agree to the last bit.
#pragma once

#include "dsp/recurrence.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace ferrow::dsp::recurrence_rules
{

// Neighbours per frame: config.k, or by default 2 ⌈√(n − 2 width + 1)⌉, 2 when n <= 2 width + 1.
inline std::size_t neighbour_count(std::size_t frames, const RecurrenceConfig& config)
{
    if (config.k)
    {
        return *config.k;
    }
    if (frames <= 2 * config.width + 1)
    {
        return 2;
    }
    return 2 *
           static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(frames - 2 * config.width + 1))));
}

// Euclidean distance of two frames: the float differences squared and summed in double, the root
// rounded to float. Swapping the frames only negates the differences, so distance(a, b) is
// exactly distance(b, a).
inline float distance(std::span<const float> x, std::span<const float> y)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double difference = static_cast<double>(x[i] - y[i]);
        sum += difference * difference;
    }
    return static_cast<float>(std::sqrt(sum));
}

// The affinity scale: the median of each linked frame's farthest link distance (the mean of the two
// middle values for an even count); 0 when no frame is linked.
inline float bandwidth(std::vector<float> farthest)
{
    if (farthest.empty())
    {
        return 0.0f;
    }
    const std::size_t middle = farthest.size() / 2;
    std::nth_element(farthest.begin(), farthest.begin() + static_cast<std::ptrdiff_t>(middle),
                     farthest.end());
    const float upper = farthest[middle];
    if (farthest.size() % 2 == 1)
    {
        return upper;
    }
    return 0.5f * (upper + *std::max_element(farthest.begin(),
                                             farthest.begin() + static_cast<std::ptrdiff_t>(middle)));
}

// Affinity of a link at distance d: exp(−d / bandwidth), or 1 when the bandwidth is 0.
inline float affinity(float distance, float bandwidth)
{
    return bandwidth > 0.0f ? std::exp(-distance / bandwidth) : 1.0f;
}

} // namespace ferrow::dsp::recurrence_rules
