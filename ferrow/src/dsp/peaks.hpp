#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// Peak picking on a one-dimensional curve x. Index n is a peak when
// 1. x[n] is the maximum of x[n − pre_max, n + post_max),
// 2. x[n] >= mean of x[n − pre_avg, n + post_avg) + delta,
// 3. x[n] is not zero, and
// 4. n lies more than `wait` indexes after the previous peak.
// Windows are cut at both ends of the curve.
struct PeakPickConfig
{
    std::size_t pre_max = 0;
    std::size_t post_max = 1;
    std::size_t pre_avg = 0;
    std::size_t post_avg = 1;
    float delta = 0.0f;
    std::size_t wait = 0;
};

std::vector<std::size_t> peak_pick(std::span<const float> x, const PeakPickConfig& config);

} // namespace ferrow::dsp
