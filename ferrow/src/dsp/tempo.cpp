#include "dsp/tempo.hpp"

#include "dsp/fft.hpp"
#include "dsp/parallel_each.hpp"
#include "dsp/stft.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace ferrow::dsp
{
namespace
{
// Smallest size >= minimum made of the factors 2, 3 and 5, where FFTW is fastest.
std::size_t fast_fft_size(std::size_t minimum)
{
    // Tries sizes upwards, dividing out 2, 3 and 5 until nothing or another factor is left: from
    // 13, both 13 and 14 (which leaves 7) fail and 15 is returned.
    for (std::size_t size = std::max<std::size_t>(minimum, 2);; ++size)
    {
        std::size_t rest = size;
        for (const std::size_t factor : {std::size_t{2}, std::size_t{3}, std::size_t{5}})
        {
            while (rest % factor == 0)
            {
                rest /= factor;
            }
        }
        if (rest == 1)
        {
            return size;
        }
    }
}

// The envelope with win_length / 2 frames on each side that ramp linearly from 0 to its edge values.
std::vector<float> ramp_padded(std::span<const float> envelope, std::size_t pad)
{
    std::vector<float> padded(envelope.size() + 2 * pad);
    const double first = envelope.front();
    const double last = envelope.back();
    for (std::size_t j = 0; j < pad; ++j)
    {
        // The two ramps mirror each other: with pad 4 the left side scales the first value by 0,
        // 0.25, 0.5, 0.75 and the right side the last value by 0.75, 0.5, 0.25, 0. The envelope
        // must not be empty, as both edge values are read.
        const double step = static_cast<double>(j) / static_cast<double>(pad);
        padded[j] = static_cast<float>(first * step);
        padded[pad + envelope.size() + j] =
            static_cast<float>(last * (1.0 - step - 1.0 / static_cast<double>(pad)));
    }
    std::copy(envelope.begin(), envelope.end(), padded.begin() + static_cast<std::ptrdiff_t>(pad));
    return padded;
}

// Offset of the vertex of the parabola through (−1, before), (0, peak), (1, after).
double parabola_vertex(double before, double peak, double after)
{
    const double curvature = before - 2.0 * peak + after;
    // Without a true maximum in the middle, or on a flat top, there is no usable vertex and the
    // offset stays 0. Otherwise it leans to the larger neighbour: 2, 4, 3 has curvature −3 and
    // gives 0.5 × (−1) / −3 ≈ 0.17.
    if (!(peak >= before && peak >= after) || curvature >= 0.0)
    {
        return 0.0;
    }
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

// One windowed frame's autocorrelation at `lag` over its value at lag 0, summed directly in double;
// none for a silent frame.
std::optional<double> lag_share(std::span<const float> windowed, std::size_t lag)
{
    double energy = 0.0;
    for (const float value : windowed)
    {
        energy += static_cast<double>(value) * static_cast<double>(value);
    }
    if (!(energy > static_cast<double>(std::numeric_limits<float>::min())))
    {
        return std::nullopt;
    }
    double correlation = 0.0;
    for (std::size_t i = 0; i + lag < windowed.size(); ++i)
    {
        correlation += static_cast<double>(windowed[i]) * static_cast<double>(windowed[i + lag]);
    }
    return correlation / energy;
}

struct Line
{
    double intercept;
    double slope;
};

Line least_squares(std::span<const double> x, std::span<const double> y)
{
    const auto count = static_cast<double>(x.size());
    double mean_x = 0.0;
    double mean_y = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        mean_x += x[i] / count;
        mean_y += y[i] / count;
    }
    double covariance = 0.0;
    double variance = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        covariance += (x[i] - mean_x) * (y[i] - mean_y);
        variance += (x[i] - mean_x) * (x[i] - mean_x);
    }
    const double slope = variance > 0.0 ? covariance / variance : 0.0;
    return {mean_y - slope * mean_x, slope};
}

// The autocorrelation profiles of a run of consecutive tempogram frames, each with the scale that
// divides it by its largest value.
class FrameProfiles
{
public:
    static constexpr std::size_t frames_per_slice = 256;

    FrameProfiles(std::size_t win_length, std::size_t fft_size)
        : win_length_(win_length), fft_(fft_size), lags_(frames_per_slice * win_length)
    {
        scales_.reserve(frames_per_slice);
    }

    // Frames [begin, end) of the ramp-padded envelope, at most frames_per_slice of them.
    void autocorrelate(std::span<const float> padded, std::span<const float> window, std::size_t begin,
                       std::size_t end)
    {
        scales_.clear();
        auto time = fft_.time();
        for (std::size_t t = begin; t < end; ++t)
        {
            std::fill(time.begin(), time.end(), 0.0f);
            for (std::size_t i = 0; i < win_length_; ++i)
            {
                time[i] = padded[t + i] * window[i];
            }
            fft_.forward();
            for (auto& bin : fft_.spectrum())
            {
                bin = std::norm(bin);
            }
            fft_.inverse();
            const auto profile = time.first(win_length_);
            const float peak = *std::max_element(profile.begin(), profile.end(),
                                                 [](float a, float b) { return std::abs(a) < std::abs(b); });
            const double magnitude = std::abs(static_cast<double>(peak));
            scales_.push_back(
                magnitude > static_cast<double>(std::numeric_limits<float>::min()) ? 1.0 / magnitude : 1.0);
            std::copy(profile.begin(), profile.end(),
                      lags_.begin() + static_cast<std::ptrdiff_t>((t - begin) * win_length_));
        }
    }

    // Adds the scaled profiles to `sum`, frame after frame.
    void add_to(std::span<double> sum) const
    {
        for (std::size_t frame = 0; frame < scales_.size(); ++frame)
        {
            const float* profile = lags_.data() + frame * win_length_;
            for (std::size_t lag = 0; lag < win_length_; ++lag)
            {
                sum[lag] += static_cast<double>(profile[lag]) * scales_[frame];
            }
        }
    }

private:
    std::size_t win_length_;
    RealFft fft_;
    std::vector<float> lags_;
    std::vector<double> scales_;
};
} // namespace

std::vector<float> average_tempogram(std::span<const float> envelope, std::size_t win_length)
{
    std::vector<double> sum(win_length, 0.0);
    if (envelope.empty() || win_length < 2)
    {
        return std::vector<float>(win_length, 0.0f);
    }
    const auto padded = ramp_padded(envelope, win_length / 2);
    const auto window = hann_window(win_length);
    // Each frame's transform pair dominates the cost, so a few threads share a batch of frames; their
    // profiles are then added in frame order, which keeps the average the same to the last bit as
    // one thread's and the memory to one batch whatever the length.
    const std::size_t workers = file_workers();
    std::vector<std::unique_ptr<FrameProfiles>> slices;
    for (std::size_t w = 0; w < workers; ++w)
    {
        slices.push_back(std::make_unique<FrameProfiles>(win_length, fast_fft_size(2 * win_length - 1)));
    }
    const std::size_t batch = workers * FrameProfiles::frames_per_slice;
    for (std::size_t first = 0; first < envelope.size(); first += batch)
    {
        parallel_each(workers, workers,
                      [&](std::size_t w)
                      {
                          const std::size_t begin =
                              std::min(envelope.size(), first + w * FrameProfiles::frames_per_slice);
                          const std::size_t end =
                              std::min(envelope.size(), begin + FrameProfiles::frames_per_slice);
                          slices[w]->autocorrelate(padded, window, begin, end);
                      });
        for (const auto& slice : slices)
        {
            slice->add_to(sum);
        }
    }
    std::vector<float> average(win_length);
    for (std::size_t lag = 0; lag < win_length; ++lag)
    {
        average[lag] = static_cast<float>(sum[lag] / static_cast<double>(envelope.size()));
    }
    return average;
}

double tempogram_lag_strength(std::span<const float> envelope, std::size_t win_length, std::size_t lag)
{
    if (envelope.empty() || win_length < 2 || lag >= win_length)
    {
        return 0.0;
    }
    const auto padded = ramp_padded(envelope, win_length / 2);
    const auto window = hann_window(win_length);
    // Each frame's share is worked out on a few threads, then summed in frame order as one thread
    // would; silent frames share nothing and stay out of the count.
    std::vector<std::optional<double>> shares(envelope.size());
    const std::size_t workers = file_workers();
    const std::size_t per_worker = (envelope.size() + workers - 1) / workers;
    parallel_each(workers, workers,
                  [&](std::size_t w)
                  {
                      std::vector<float> windowed(win_length);
                      const std::size_t begin = std::min(envelope.size(), w * per_worker);
                      const std::size_t end = std::min(envelope.size(), begin + per_worker);
                      for (std::size_t t = begin; t < end; ++t)
                      {
                          for (std::size_t i = 0; i < win_length; ++i)
                          {
                              windowed[i] = padded[t + i] * window[i];
                          }
                          shares[t] = lag_share(windowed, lag);
                      }
                  });
    double sum = 0.0;
    std::size_t sounding_frames = 0;
    for (const auto& share : shares)
    {
        if (share)
        {
            sum += *share;
            ++sounding_frames;
        }
    }
    return sounding_frames > 0 ? sum / static_cast<double>(sounding_frames) : 0.0;
}

double lag_to_bpm(double lag, double frame_rate)
{
    return lag > 0.0 ? 60.0 * frame_rate / lag : std::numeric_limits<double>::infinity();
}

TempoEstimate estimate_tempo(std::span<const float> envelope, double frame_rate, const TempoPrior& prior)
{
    const auto win_length = static_cast<std::size_t>(std::floor(prior.window_seconds * frame_rate));
    const auto tempogram = average_tempogram(envelope, win_length);
    // Below this share of the lag-0 value a lag holds only rounding noise of the FFT.
    constexpr double periodicity_floor = 1e-3;
    const double floor = periodicity_floor * static_cast<double>(tempogram.empty() ? 0.0f : tempogram[0]);
    bool periodic = false;
    std::size_t best = 0;
    double best_score = -std::numeric_limits<double>::infinity();
    for (std::size_t lag = 1; lag < win_length; ++lag)
    {
        const double bpm = lag_to_bpm(static_cast<double>(lag), frame_rate);
        // Short lags mean fast tempi: at 100 frames per second, lag 50 is 120 BPM and lag 25 is
        // 240.
        if (bpm >= prior.max_bpm)
        {
            continue;
        }
        periodic = periodic || static_cast<double>(tempogram[lag]) > floor;
        // Distance from the preferred tempo in octaves, in units of the prior's spread, so half
        // and double tempo are penalised alike. One unit off costs 0.5 of the score, two units
        // cost 2.
        const double octaves = (std::log2(bpm) - std::log2(prior.start_bpm)) / prior.std_octaves;
        const double strength = std::log1p(1e6 * std::max(0.0, static_cast<double>(tempogram[lag])));
        const double score = strength - 0.5 * octaves * octaves;
        // A tie keeps the earlier, shorter lag.
        if (score > best_score)
        {
            best_score = score;
            best = lag;
        }
    }
    // A silent envelope ends here: its strengths and the floor are all 0, and no lag exceeds the
    // floor.
    if (!periodic || best == 0)
    {
        return {};
    }
    double offset = 0.0;
    // The last lag has no right neighbour and stays unrefined; the left one exists because best is
    // at least 1.
    if (best + 1 < win_length)
    {
        offset = parabola_vertex(tempogram[best - 1], tempogram[best], tempogram[best + 1]);
    }
    const double period = static_cast<double>(best) + offset;
    return {lag_to_bpm(static_cast<double>(best), frame_rate), period, lag_to_bpm(period, frame_rate)};
}

std::optional<double> fit_beat_period(std::span<const std::size_t> beats, double period_guess)
{
    constexpr std::size_t minimum_beats = 8;
    if (beats.size() < minimum_beats || period_guess <= 0.0)
    {
        return std::nullopt;
    }
    std::vector<double> numbers{0.0};
    std::vector<double> frames{static_cast<double>(beats.front())};
    for (std::size_t i = 1; i < beats.size(); ++i)
    {
        const double gap = static_cast<double>(beats[i] - beats[i - 1]) / period_guess;
        // A gap spanning missed beats advances the number by several: with a guess of 20, beats at
        // 0, 20 and 60 are numbered 0, 1 and 3. The minimum of 1 keeps two close beats from
        // sharing a number. Beats must ascend, since the gap is an unsigned difference.
        numbers.push_back(numbers.back() + std::max(1.0, std::round(gap)));
        frames.push_back(static_cast<double>(beats[i]));
    }
    Line line = least_squares(numbers, frames);
    std::vector<double> kept_numbers;
    std::vector<double> kept_frames;
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        // Beats more than a quarter period off the first line are dropped, so that strays do not
        // tilt the second fit.
        if (std::abs(frames[i] - (line.intercept + line.slope * numbers[i])) <= period_guess / 4.0)
        {
            kept_numbers.push_back(numbers[i]);
            kept_frames.push_back(frames[i]);
        }
    }
    if (kept_numbers.size() < minimum_beats)
    {
        return std::nullopt;
    }
    line = least_squares(kept_numbers, kept_frames);
    // A slope more than one frame away from the guess is rejected, as the numbering itself rests
    // on that guess.
    if (std::abs(line.slope - period_guess) > 1.0)
    {
        return std::nullopt;
    }
    return line.slope;
}

} // namespace ferrow::dsp
