/*
 * Offers a first-order pre-emphasis in two forms, on samples in place and as a gain per FFT bin,
 * and a running median with mirrored edges.
 */
#include "dsp/filters.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ferrow::dsp
{
namespace
{
// Index of position `index` in a curve mirrored about its ends with the edge samples repeated.
std::size_t mirrored(std::ptrdiff_t index, std::size_t length)
{
    // The mirrored curve repeats every 2 × length positions. For length 4, index −1 wraps to 7 and
    // maps to 0, and index 4 maps to 3. A length of 0 would divide by zero; median_filter never
    // calls it for empty input.
    const auto period = static_cast<std::ptrdiff_t>(2 * length);
    std::ptrdiff_t wrapped = index % period;
    if (wrapped < 0)
    {
        wrapped += period;
    }
    const auto size = static_cast<std::ptrdiff_t>(length);
    return static_cast<std::size_t>(wrapped < size ? wrapped : period - 1 - wrapped);
}
} // namespace

void pre_emphasis(std::span<float> samples, float coefficient)
{
    // The first sample acts as its own predecessor, so it becomes (1 − coefficient) times itself
    // instead of a jump.
    float previous = samples.empty() ? 0.0f : samples.front();
    for (float& sample : samples)
    {
        // Saved before the overwrite, because the next step needs the unfiltered value.
        const float input = sample;
        sample = input - coefficient * previous;
        previous = input;
    }
}

std::vector<float> pre_emphasis_gain(float coefficient, std::size_t n_fft)
{
    const double c = coefficient;
    std::vector<float> gain(n_fft / 2 + 1);
    for (std::size_t k = 0; k < gain.size(); ++k)
    {
        const double omega = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n_fft);
        // Squared magnitude of the filter's response, so it applies to power, not amplitude. With
        // 0.97 it runs from 0.0009 at DC to 3.88 at the top bin of an even n_fft.
        gain[k] = static_cast<float>(1.0 + c * c - 2.0 * c * std::cos(omega));
    }
    return gain;
}

std::vector<float> median_filter(std::span<const float> x, std::size_t width)
{
    if (width % 2 == 0)
    {
        throw std::invalid_argument("median filter width must be odd");
    }
    const auto half = static_cast<std::ptrdiff_t>(width / 2);
    std::vector<float> out(x.size());
    std::vector<float> window(width);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        for (std::ptrdiff_t k = -half; k <= half; ++k)
        {
            window[static_cast<std::size_t>(k + half)] =
                x[mirrored(static_cast<std::ptrdiff_t>(n) + k, x.size())];
        }
        // Reorders the window, which is harmless as it is refilled for each sample.
        std::nth_element(window.begin(), window.begin() + half, window.end());
        out[n] = window[static_cast<std::size_t>(half)];
    }
    return out;
}

} // namespace ferrow::dsp
