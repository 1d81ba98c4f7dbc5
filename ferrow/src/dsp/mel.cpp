#include "dsp/mel.hpp"

#include "dsp/parallel_each.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ferrow::dsp
{
namespace
{
constexpr double hz_per_mel = 200.0 / 3.0;
constexpr double log_region_hz = 1000.0;
constexpr double log_region_mel = log_region_hz / hz_per_mel;
const double log_step = std::log(6.4) / 27.0;

std::vector<double> band_corners(const MelConfig& config, double fmax)
{
    const double low = hz_to_mel(config.fmin);
    const double high = hz_to_mel(fmax);
    const std::size_t count = config.n_mels + 2;
    std::vector<double> corners(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // At least one band, as mel_filter_bank checks, keeps the divisor at 2 or more. With fmin
        // 0, fmax 6400 and 2 bands, the four corners lie at mels 0, 14, 28 and 42, about 0, 933,
        // 2444 and 6400 Hz.
        const double fraction = static_cast<double>(i) / static_cast<double>(count - 1);
        corners[i] = mel_to_hz(low + (high - low) * fraction);
    }
    return corners;
}

MelBand triangle(double lower, double centre, double upper, std::span<const double> bin_hz)
{
    const double scale = 2.0 / (upper - lower);
    MelBand band;
    bool started = false;
    for (std::size_t k = 0; k < bin_hz.size(); ++k)
    {
        const double rising = (bin_hz[k] - lower) / (centre - lower);
        const double falling = (upper - bin_hz[k]) / (upper - centre);
        // The smaller slope is the triangle's height at this bin, and it is negative outside the
        // corners, hence the clamp to 0. For corners 100, 200 and 300 Hz the scale is 0.01, so a
        // bin at 150 Hz gets min(0.5, 1.5) × 0.01 = 0.005.
        const double weight = std::max(0.0, std::min(rising, falling)) * scale;
        if (weight > 0.0 && !started)
        {
            band.first_bin = k;
            started = true;
        }
        if (started)
        {
            // Bins ascend in frequency, so once the weight returns to 0 it stays there, and the
            // stored weights are one unbroken run from first_bin.
            if (weight <= 0.0)
            {
                break;
            }
            band.weights.push_back(static_cast<float>(weight));
        }
    }
    return band;
}
} // namespace

double hz_to_mel(double hz)
{
    if (hz < log_region_hz)
    {
        return hz / hz_per_mel;
    }
    // 1000 Hz itself takes this branch, where the logarithm is 0 and the result is 15, the value
    // the linear part also reaches, so the scale has no jump.
    return log_region_mel + std::log(hz / log_region_hz) / log_step;
}

double mel_to_hz(double mel)
{
    if (mel < log_region_mel)
    {
        return mel * hz_per_mel;
    }
    return log_region_hz * std::exp(log_step * (mel - log_region_mel));
}

std::vector<MelBand> mel_filter_bank(double sample_rate, const MelConfig& config)
{
    const double fmax = config.fmax.value_or(sample_rate / 2.0);
    if (config.n_mels == 0 || config.fmin < 0.0 || fmax <= config.fmin)
    {
        throw std::invalid_argument("mel filter bank needs n_mels >= 1 and 0 <= fmin < fmax");
    }
    const auto corners = band_corners(config, fmax);
    const auto bin_hz = fft_frequencies(sample_rate, config.stft.n_fft);
    std::vector<MelBand> bands;
    bands.reserve(config.n_mels);
    for (std::size_t i = 0; i < config.n_mels; ++i)
    {
        bands.push_back(triangle(corners[i], corners[i + 1], corners[i + 2], bin_hz));
    }
    return bands;
}

FrameMatrix mel_spectrogram(std::span<const float> samples, double sample_rate, const MelConfig& config)
{
    const auto bands = mel_filter_bank(sample_rate, config);
    FrameMatrix mel(stft_frame_count(samples.size(), config.stft), bands.size());
    for_each_power_spectrum(samples, config.stft,
                            [&](std::size_t frame, std::span<const float> power)
                            { apply_filter_bank(bands, power, mel.frame(frame)); });
    return mel;
}

void apply_filter_bank(std::span<const MelBand> bands, std::span<const float> power, std::span<float> out)
{
    for (std::size_t b = 0; b < bands.size(); ++b)
    {
        const auto& band = bands[b];
        float sum = 0.0f;
        for (std::size_t j = 0; j < band.weights.size(); ++j)
        {
            sum += band.weights[j] * power[band.first_bin + j];
        }
        out[b] = sum;
    }
}

namespace
{
// Turns powers into dB in place and gives the largest.
float to_db(std::span<float> values)
{
    constexpr float amin = 1e-10f;
    float peak = -std::numeric_limits<float>::infinity();
    for (float& value : values)
    {
        const float power =
            std::isnan(value) ? amin : std::clamp(value, amin, std::numeric_limits<float>::max());
        value = 10.0f * std::log10(power);
        peak = std::max(peak, value);
    }
    return peak;
}
} // namespace

void power_to_db(std::span<float> values, float top_db, std::size_t workers)
{
    // Each logarithm is its own and the largest is the same whichever run finds it, so runs of
    // values convert side by side with the same result as one.
    constexpr std::size_t shortest_run = 1 << 16;
    const std::size_t runs =
        std::clamp<std::size_t>(values.size() / shortest_run, 1, std::max<std::size_t>(workers, 1));
    const std::size_t per_run = (values.size() + runs - 1) / runs;
    std::vector<float> peaks(runs);
    parallel_each(runs, runs,
                  [&](std::size_t r)
                  {
                      const std::size_t first = std::min(values.size(), r * per_run);
                      peaks[r] = to_db(values.subspan(first, std::min(per_run, values.size() - first)));
                  });
    const float floor = *std::max_element(peaks.begin(), peaks.end()) - top_db;
    for (float& value : values)
    {
        value = std::max(value, floor);
    }
}

} // namespace ferrow::dsp
