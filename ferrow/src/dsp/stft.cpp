/*
 * Cuts a signal into centred, windowed frames and hands the power spectrum of each to a callback.
 * for_each_power_spectrum is the core: load_frame writes a frame straight into the FFT's input
 * buffer, the transform runs, and the squared magnitudes go to the visitor. The two spectrogram
 * functions are visitors that store a row per frame, and the frame count they allocate by is the
 * one the loop runs to.
 */
#include "dsp/stft.hpp"

#include "dsp/fft.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ferrow::dsp
{
namespace
{
void check(const StftConfig& config)
{
    if (config.n_fft < 2 || config.hop == 0)
    {
        throw std::invalid_argument("STFT needs n_fft >= 2 and hop >= 1");
    }
}

// Index of the sample that stands for position `index` once the signal is reflected about its ends.
std::size_t reflected(std::ptrdiff_t index, std::size_t length)
{
    if (length == 1)
    {
        // The period below would be 0 for a single sample, and the remainder by it undefined.
        return 0;
    }
    const auto period = static_cast<std::ptrdiff_t>(2 * (length - 1));
    // The reflected signal repeats every 2 × (length − 1) positions. For length 5 the period is 8:
    // index −1 wraps to 7 and folds to 1, and index 5 folds to 3. Wrapping also covers frames much
    // longer than the signal, which reflect several times.
    std::ptrdiff_t wrapped = index % period;
    if (wrapped < 0)
    {
        wrapped += period;
    }
    const auto last = static_cast<std::ptrdiff_t>(length - 1);
    return static_cast<std::size_t>(wrapped <= last ? wrapped : period - wrapped);
}

void load_frame(std::span<const float> samples, std::size_t frame, const StftConfig& config,
                std::span<const float> window, std::span<float> out)
{
    // Computed in signed numbers, because lead-in frames are centred before sample 0.
    const auto centre = static_cast<std::ptrdiff_t>(frame * config.hop) -
                        static_cast<std::ptrdiff_t>(config.lead_in * config.hop);
    const auto start = centre - static_cast<std::ptrdiff_t>(config.n_fft / 2);
    // A frame wholly inside the signal needs no reflection, so the remainder is skipped for its
    // samples.
    const bool inside = start >= 0 && static_cast<std::size_t>(start) + config.n_fft <= samples.size();
    const bool silence_before = config.lead_in > 0;
    for (std::size_t n = 0; n < config.n_fft; ++n)
    {
        const auto position = start + static_cast<std::ptrdiff_t>(n);
        float sample = 0.0f;
        if (inside)
        {
            sample = samples[static_cast<std::size_t>(position)];
        }
        else if (position >= 0 || !silence_before)
        {
            // A lead-in silences only the positions before the signal; those past its end are
            // still reflected.
            sample = samples[reflected(position, samples.size())];
        }
        out[n] = sample * window[n];
    }
}

template <typename Transform>
FrameMatrix spectrogram(std::span<const float> samples, const StftConfig& config, Transform transform)
{
    FrameMatrix result(stft_frame_count(samples.size(), config), config.n_fft / 2 + 1);
    for_each_power_spectrum(samples, config,
                            [&](std::size_t frame, std::span<const float> power)
                            {
                                auto row = result.frame(frame);
                                for (std::size_t k = 0; k < power.size(); ++k)
                                {
                                    row[k] = transform(power[k]);
                                }
                            });
    return result;
}
} // namespace

std::size_t stft_frame_count(std::size_t sample_count, std::size_t hop)
{
    return sample_count == 0 ? 0 : 1 + sample_count / hop;
}

std::size_t stft_frame_count(std::size_t sample_count, const StftConfig& config)
{
    return sample_count == 0 ? 0 : config.lead_in + stft_frame_count(sample_count, config.hop);
}

std::vector<float> hann_window(std::size_t length)
{
    std::vector<float> window(length);
    for (std::size_t n = 0; n < length; ++n)
    {
        // Dividing by length rather than length − 1 makes the window periodic: length 4 gives 0,
        // 0.5, 1, 0.5, and the closing 0 belongs to the next period.
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(length);
        window[n] = static_cast<float>(0.5 - 0.5 * std::cos(phase));
    }
    return window;
}

std::vector<double> fft_frequencies(double sample_rate, std::size_t n_fft)
{
    std::vector<double> frequencies(n_fft / 2 + 1);
    for (std::size_t k = 0; k < frequencies.size(); ++k)
    {
        frequencies[k] = static_cast<double>(k) * sample_rate / static_cast<double>(n_fft);
    }
    return frequencies;
}

void for_each_power_spectrum(std::span<const float> samples, const StftConfig& config,
                             const std::function<void(std::size_t, std::span<const float>)>& visit)
{
    check(config);
    const std::size_t frames = stft_frame_count(samples.size(), config);
    if (frames == 0)
    {
        return;
    }
    const auto window = hann_window(config.n_fft);
    RealFft fft(config.n_fft);
    // One buffer serves all frames and is overwritten by the next, so a visitor must copy what it
    // wants to keep.
    std::vector<float> power(config.n_fft / 2 + 1);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        load_frame(samples, frame, config, window, fft.time());
        fft.forward();
        const auto bins = fft.spectrum();
        for (std::size_t k = 0; k < bins.size(); ++k)
        {
            power[k] = std::norm(bins[k]);
        }
        visit(frame, power);
    }
}

FrameMatrix stft_magnitude(std::span<const float> samples, const StftConfig& config)
{
    return spectrogram(samples, config, [](float power) { return std::sqrt(power); });
}

FrameMatrix stft_power(std::span<const float> samples, const StftConfig& config)
{
    return spectrogram(samples, config, [](float power) { return power; });
}

} // namespace ferrow::dsp
