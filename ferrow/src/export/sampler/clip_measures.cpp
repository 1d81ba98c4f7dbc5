#include "export/sampler/clip_measures.hpp"

#include "dsp/onset.hpp"
#include "dsp/stft.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ferrow::sampler
{
namespace
{

constexpr double tiny = 1e-08;

std::size_t sample_index(double seconds, int sample_rate, std::size_t sample_count)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const double index = std::nearbyint(seconds * static_cast<double>(sample_rate));
    if (!(index > 0.0))
    {
        return 0;
    }
    return index >= static_cast<double>(sample_count) ? sample_count : static_cast<std::size_t>(index);
}

} // namespace

SampleRange slice_range(std::size_t sample_count, int sample_rate, double start_seconds, double end_seconds)
{
    const std::size_t first = sample_index(start_seconds, sample_rate, sample_count);
    return {first, std::max(first, sample_index(end_seconds, sample_rate, sample_count))};
}

double rms(std::span<const float> samples)
{
    if (samples.empty())
    {
        return 0.0;
    }
    double sum = 0.0;
    for (const float sample : samples)
    {
        sum += static_cast<double>(sample) * static_cast<double>(sample);
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double peak_level(std::span<const float> samples)
{
    float peak = 0.0f;
    for (const float sample : samples)
    {
        peak = std::max(peak, std::abs(sample));
    }
    return static_cast<double>(peak);
}

double spectral_flux(std::span<const float> samples)
{
    if (samples.size() < 64)
    {
        return 0.0;
    }
    const auto flux = dsp::positive_flux(dsp::stft_magnitude(samples, {.n_fft = 1024, .hop = 256}));
    if (flux.empty())
    {
        return 0.0;
    }
    double sum = 0.0;
    for (const float value : flux)
    {
        sum += static_cast<double>(value);
    }
    const double mean = sum / static_cast<double>(flux.size());
    return std::isfinite(mean) ? std::min(1.0, mean * 10.0) : 0.0;
}

double onset_density(std::size_t onset_count, double length_beats)
{
    return std::min(1.0, static_cast<double>(onset_count) / (2.0 * std::max(1.0, length_beats)));
}

std::vector<float> unit_vector(std::span<const double> values)
{
    const double length = std::sqrt(
        std::accumulate(values.begin(), values.end(), 0.0, [](double sum, double v) { return sum + v * v; }));
    const double scale = length > tiny ? 1.0 / length : 1.0;
    std::vector<float> unit(values.size());
    std::transform(values.begin(), values.end(), unit.begin(),
                   [&](double v) { return static_cast<float>(v * scale); });
    return unit;
}

std::vector<double> waveform_preview(std::span<const float> samples)
{
    std::vector<double> points(waveform_points, 0.0);
    const std::size_t base = samples.size() / waveform_points;
    const std::size_t longer = samples.size() % waveform_points;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < waveform_points; ++i)
    {
        const std::size_t length = base + (i < longer ? 1 : 0);
        points[i] = peak_level(samples.subspan(begin, length));
        begin += length;
    }
    const double largest = *std::max_element(points.begin(), points.end());
    if (!(largest > tiny))
    {
        return std::vector<double>(waveform_points, 0.0);
    }
    for (double& point : points)
    {
        point = std::nearbyint(point / largest * 1000.0) / 1000.0;
    }
    return points;
}

} // namespace ferrow::sampler
