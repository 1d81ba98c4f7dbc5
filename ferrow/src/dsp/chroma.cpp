#include "dsp/chroma.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace ferrow::dsp
{
namespace
{
constexpr std::size_t pitch_classes = 12;

// Semitones above A0 (27.5 Hz) when A4 sits `tuning` semitones away from 440 Hz.
double semitones_above_a0(double hz, double tuning)
{
    const double a440 = 440.0 * std::pow(2.0, tuning / static_cast<double>(pitch_classes));
    // 440 Hz at tuning 0 gives 12 × log2(16) = 48. A positive tuning raises the reference, so the
    // same frequency lands lower on the scale.
    return static_cast<double>(pitch_classes) * std::log2(hz / (a440 / 16.0));
}

struct Peak
{
    double hz;
    double strength;
};

// Interpolated spectral peaks of one frame.
void collect_peaks(std::span<const float> power, double sample_rate, double n_fft, std::vector<Peak>& peaks)
{
    const double fmax = std::min(4000.0, sample_rate / 2.0);
    const float floor = 0.1f * *std::max_element(power.begin(), power.end());
    // Bins at or below the floor count as zero in the peak test, while the interpolation further
    // down uses the raw power.
    const auto above = [&](std::size_t k) { return power[k] > floor ? power[k] : 0.0f; };
    // The first and last bins are left out because a peak needs a neighbour on both sides.
    for (std::size_t k = 1; k + 1 < power.size(); ++k)
    {
        const double hz = static_cast<double>(k) * sample_rate / n_fft;
        // Strict on the left and loose on the right, so two equal top bins give one peak.
        if (hz < 150.0 || hz >= fmax || !(above(k) > above(k - 1) && above(k) >= above(k + 1)))
        {
            continue;
        }
        const double before = power[k - 1];
        const double here = power[k];
        const double after = power[k + 1];
        const double curvature = after + before - 2.0 * here;
        const double slope = 0.5 * (after - before);
        // Vertex of the parabola through three bins. Powers 2, 4, 3 give curvature −3 and slope
        // 0.5, so the peak lies 0.167 bins up with strength 4.04. A slope as large as the
        // curvature would move it a whole bin or more, and a flat triple would divide by zero;
        // both keep the bin centre.
        const double shift = std::abs(slope) >= std::abs(curvature) ? 0.0 : -slope / curvature;
        peaks.push_back({(static_cast<double>(k) + shift) * sample_rate / n_fft, here + 0.5 * slope * shift});
    }
}

// Takes a copy because nth_element reorders it. The list must not be empty; estimate_tuning
// returns earlier in that case.
double median_strength(std::vector<Peak> peaks)
{
    const std::size_t middle = peaks.size() / 2;
    const auto by_strength = [](const Peak& a, const Peak& b) { return a.strength < b.strength; };
    std::nth_element(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(middle), peaks.end(),
                     by_strength);
    const double upper = peaks[middle].strength;
    if (peaks.size() % 2 == 1)
    {
        return upper;
    }
    const auto lower =
        std::max_element(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(middle), by_strength);
    return 0.5 * (upper + lower->strength);
}

ChromaBank chroma_filter_bank(double sample_rate, std::size_t n_fft, double tuning)
{
    const std::size_t bins = n_fft / 2 + 1;
    // One position more than there are bins, so that the last bin also has an upper neighbour to
    // take its width from.
    std::vector<double> position(bins + 1);
    for (std::size_t k = 1; k <= bins; ++k)
    {
        position[k] =
            semitones_above_a0(static_cast<double>(k) * sample_rate / static_cast<double>(n_fft), tuning);
    }
    // DC has no pitch: place it 1.5 octaves below the first bin, so it spreads broadly.
    position[0] = position[1] - 1.5 * static_cast<double>(pitch_classes);

    ChromaBank bank(bins);
    for (std::size_t k = 0; k < bins; ++k)
    {
        // High bins lie less than a semitone apart; without the lower limit their Gaussians could
        // fall between two pitch classes.
        const double width = std::max(position[k + 1] - position[k], 1.0);
        std::array<double, pitch_classes> weights{};
        double norm = 0.0;
        for (std::size_t c = 0; c < pitch_classes; ++c)
        {
            // Wraps the distance into −6 to 6 semitones. Position 11.5 against class 0 gives
            // 137.5, modulo 12 is 5.5, minus 6 is −0.5. The added 120 keeps the fmod argument
            // positive for the negative positions of bins below A0.
            const double distance = std::fmod(position[k] - static_cast<double>(c) + 6.0 + 120.0, 12.0) - 6.0;
            weights[c] = std::exp(-0.5 * std::pow(2.0 * distance / width, 2.0));
            norm += weights[c] * weights[c];
        }
        norm = std::sqrt(norm);
        // Position 60 (880 Hz) gets full weight; two octaves away, at 36 or 84, the weight is
        // 0.607.
        const double octave = (position[k] / static_cast<double>(pitch_classes) - 5.0) / 2.0;
        const double emphasis = std::exp(-0.5 * octave * octave) / (norm > 0.0 ? norm : 1.0);
        // The semitone scale counts from A; the rows start at C, three classes up.
        for (std::size_t c = 0; c < pitch_classes; ++c)
        {
            bank[k][c] = static_cast<float>(weights[(c + 3) % pitch_classes] * emphasis);
        }
    }
    return bank;
}
} // namespace

double estimate_tuning(const FrameMatrix& power, double sample_rate)
{
    // Recovers the FFT size from the bin count, 1025 bins giving 2048, which holds for even sizes.
    const double n_fft = 2.0 * static_cast<double>(power.bins - 1);
    std::vector<Peak> peaks;
    for (std::size_t t = 0; t < power.frames; ++t)
    {
        collect_peaks(power.frame(t), sample_rate, n_fft, peaks);
    }
    if (peaks.empty())
    {
        return 0.0;
    }
    const double threshold = median_strength(peaks);
    constexpr std::size_t histogram_bins = 100;
    std::array<std::size_t, histogram_bins> votes{};
    for (const auto& peak : peaks)
    {
        if (peak.strength < threshold || peak.hz <= 0.0)
        {
            continue;
        }
        // Reduces the pitch to its signed distance from the nearest semitone: a fraction of 0.755
        // becomes −0.245, falls in bin 25 and stands for a tuning of −0.25. fmod keeps the sign of
        // its input, so negative remainders are lifted by 1 first.
        double residual = std::fmod(semitones_above_a0(peak.hz, 0.0), 1.0);
        residual += residual < 0.0 ? 1.0 : 0.0;
        residual -= residual >= 0.5 ? 1.0 : 0.0;
        const auto bin = static_cast<std::size_t>(std::clamp((residual + 0.5) * 100.0, 0.0, 99.0));
        ++votes[bin];
    }
    // With equal votes the lowest offset wins.
    const auto best = std::max_element(votes.begin(), votes.end()) - votes.begin();
    return -0.5 + 0.01 * static_cast<double>(best);
}

namespace
{
// One frame's chroma from its power spectrum, divided by its largest class.
void chroma_frame(const ChromaBank& bank, std::span<const float> spectrum, std::span<float> out)
{
    std::array<double, pitch_classes> sums{};
    for (std::size_t k = 0; k < spectrum.size(); ++k)
    {
        for (std::size_t c = 0; c < pitch_classes; ++c)
        {
            sums[c] += static_cast<double>(bank[k][c] * spectrum[k]);
        }
    }
    const double peak = *std::max_element(sums.begin(), sums.end());
    const double scale = peak > static_cast<double>(std::numeric_limits<float>::min()) ? 1.0 / peak : 1.0;
    for (std::size_t c = 0; c < pitch_classes; ++c)
    {
        out[c] = static_cast<float>(sums[c] * scale);
    }
}
} // namespace

FrameMatrix chroma_stft(std::span<const float> samples, double sample_rate, const StftConfig& config,
                        std::optional<double> tuning)
{
    FrameMatrix chroma(stft_frame_count(samples.size(), config), pitch_classes);
    if (tuning)
    {
        // A known tuning needs no spectrogram kept whole: each frame's chroma is taken as it comes.
        const auto bank = chroma_filter_bank(sample_rate, config.n_fft, *tuning);
        for_each_power_spectrum(samples, config,
                                [&](std::size_t t, std::span<const float> spectrum)
                                { chroma_frame(bank, spectrum, chroma.frame(t)); });
        return chroma;
    }
    const auto power = stft_power(samples, config);
    const auto bank = chroma_filter_bank(sample_rate, config.n_fft, estimate_tuning(power, sample_rate));
    for (std::size_t t = 0; t < power.frames; ++t)
    {
        chroma_frame(bank, power.frame(t), chroma.frame(t));
    }
    return chroma;
}

ChromaStream::ChromaStream(double sample_rate, const StftConfig& config, double tuning)
    : bank_(chroma_filter_bank(sample_rate, config.n_fft, tuning)), chroma_(0, pitch_classes),
      spectra_(config,
               [this](std::size_t, std::span<const float> spectrum)
               {
                   chroma_.values.resize(chroma_.values.size() + pitch_classes);
                   chroma_frame(bank_, spectrum, chroma_.frame(chroma_.frames++));
               })
{
}

void ChromaStream::push(std::span<const float> block)
{
    spectra_.push(block);
}

FrameMatrix ChromaStream::finish()
{
    spectra_.finish();
    return std::move(chroma_);
}

} // namespace ferrow::dsp
