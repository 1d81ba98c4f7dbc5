/*
 * Gathers the dot product and both squared norms in one pass, in double, then divides; the
 * threshold on the product of the norms keeps silent or empty input from dividing by zero.
 */
#include "dsp/similarity.hpp"

#include <algorithm>
#include <cmath>

namespace ferrow::dsp
{

double cosine_similarity(std::span<const float> a, std::span<const float> b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double dot = 0.0;
    double norm_a = 0.0;
    double norm_b = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto x = static_cast<double>(a[i]);
        const auto y = static_cast<double>(b[i]);
        dot += x * y;
        norm_a += x * x;
        norm_b += y * y;
    }
    const double lengths = std::sqrt(norm_a) * std::sqrt(norm_b);
    return lengths > 1e-8 ? dot / lengths : 0.0;
}

} // namespace ferrow::dsp
