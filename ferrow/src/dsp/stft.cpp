#include "dsp/stft.hpp"

#include "dsp/fft.hpp"

#include <algorithm>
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

void load_stft_frame(std::span<const float> held, std::size_t held_from, std::size_t length,
                     std::size_t frame, const StftConfig& config, std::span<const float> window,
                     std::span<float> out)
{
    const auto centre = static_cast<std::ptrdiff_t>(frame * config.hop) -
                        static_cast<std::ptrdiff_t>(config.lead_in * config.hop);
    const auto start = centre - static_cast<std::ptrdiff_t>(config.n_fft / 2);
    const bool inside = start >= 0 && static_cast<std::size_t>(start) + config.n_fft <= length;
    const bool silence_before = config.lead_in > 0;
    for (std::size_t n = 0; n < config.n_fft; ++n)
    {
        const auto position = start + static_cast<std::ptrdiff_t>(n);
        float sample = 0.0f;
        if (inside)
        {
            sample = held[static_cast<std::size_t>(position) - held_from];
        }
        else if (position >= 0 || !silence_before)
        {
            sample = held[reflected(position, length) - held_from];
        }
        out[n] = sample * window[n];
    }
}

std::ptrdiff_t stft_frame_start(std::size_t frame, const StftConfig& config)
{
    return static_cast<std::ptrdiff_t>(frame * config.hop) -
           static_cast<std::ptrdiff_t>(config.lead_in * config.hop) -
           static_cast<std::ptrdiff_t>(config.n_fft / 2);
}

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
    PowerSpectrumStream stream(config, visit);
    stream.finish_with(samples);
}

PowerSpectrumStream::PowerSpectrumStream(const StftConfig& config, Visit visit)
    : config_(config), visit_(std::move(visit)), window_((check(config), hann_window(config.n_fft))),
      fft_(std::make_unique<RealFft>(config.n_fft)), power_(config.n_fft / 2 + 1)
{
}

PowerSpectrumStream::~PowerSpectrumStream() = default;

void PowerSpectrumStream::push(std::span<const float> block)
{
    held_.insert(held_.end(), block.begin(), block.end());
    received_ += block.size();
    // A frame is final once its window is in, and for a frame that reaches before the signal
    // without a lead-in, once its mirror image is in too.
    for (;; ++next_frame_)
    {
        const std::ptrdiff_t start = stft_frame_start(next_frame_, config_);
        const bool window_in =
            start + static_cast<std::ptrdiff_t>(config_.n_fft) <= static_cast<std::ptrdiff_t>(received_);
        const bool mirror_in =
            start >= 0 || config_.lead_in > 0 || -start < static_cast<std::ptrdiff_t>(received_);
        if (!window_in || !mirror_in)
        {
            break;
        }
        emit(next_frame_, received_);
    }
    // The frames left for the end may mirror samples from up to a window before the next one.
    const auto reach = static_cast<std::ptrdiff_t>(config_.n_fft + config_.hop);
    const auto keep_from =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, stft_frame_start(next_frame_, config_) - reach));
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(keep_from - held_from_));
    held_from_ = keep_from;
}

void PowerSpectrumStream::finish()
{
    const std::size_t frames = stft_frame_count(received_, config_);
    for (; next_frame_ < frames; ++next_frame_)
    {
        emit(next_frame_, received_);
    }
}

void PowerSpectrumStream::finish_with(std::span<const float> samples)
{
    const std::size_t frames = stft_frame_count(samples.size(), config_);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        load_stft_frame(samples, 0, samples.size(), frame, config_, window_, fft_->time());
        transform(frame);
    }
}

void PowerSpectrumStream::emit(std::size_t frame, std::size_t length)
{
    load_stft_frame(held_, held_from_, length, frame, config_, window_, fft_->time());
    transform(frame);
}

void PowerSpectrumStream::transform(std::size_t frame)
{
    fft_->forward();
    const auto bins = fft_->spectrum();
    for (std::size_t k = 0; k < bins.size(); ++k)
    {
        power_[k] = std::norm(bins[k]);
    }
    visit_(frame, power_);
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
