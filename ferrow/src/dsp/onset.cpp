/*
 * Finds onsets in two stages. First the rises between consecutive mel frames in decibels become an
 * envelope, shifted to line up with the hits and cut to start after the lead-in. Then that
 * envelope is scaled to 0..1, peaks are picked from it, and each may be moved back to the minimum
 * before it. The entry points for envelopes differ in how much of the mel work the caller has
 * already done.
 */
#include "dsp/onset.hpp"

#include <algorithm>
#include <cmath>

namespace ferrow::dsp
{

std::vector<float> positive_flux(const FrameMatrix& frames)
{
    if (frames.frames < 2 || frames.bins == 0)
    {
        return {};
    }
    std::vector<float> flux(frames.frames - 1);
    for (std::size_t p = 0; p + 1 < frames.frames; ++p)
    {
        const auto before = frames.frame(p);
        const auto after = frames.frame(p + 1);
        double sum = 0.0;
        for (std::size_t b = 0; b < frames.bins; ++b)
        {
            sum += static_cast<double>(std::max(0.0f, after[b] - before[b]));
        }
        flux[p] = static_cast<float>(sum / static_cast<double>(frames.bins));
    }
    return flux;
}

std::vector<float> onset_strength(std::span<const float> samples, double sample_rate, const MelConfig& config)
{
    return onset_strength_of_mel(mel_spectrogram(samples, sample_rate, config), config.stft);
}

std::vector<float> onset_strength_of_mel(FrameMatrix mel, const StftConfig& stft)
{
    power_to_db(mel.values);
    return onset_strength_of_db_mel(mel, stft);
}

std::vector<float> onset_strength_of_db_mel(const FrameMatrix& mel_db, const StftConfig& stft)
{
    const auto flux = positive_flux(mel_db);
    std::vector<float> envelope(mel_db.frames, 0.0f);
    const std::size_t shift = stft.n_fft / (2 * stft.hop);
    for (std::size_t t = shift; t < envelope.size(); ++t)
    {
        // With a shift of 2 and 5 frames, the 4 flux values f0 to f3 give the envelope 0, 0, f0,
        // f1, f2; the last rise has no frame to land on and is dropped.
        envelope[t] = flux[t - shift];
    }
    // The lead-in is cut after the shift, since the shift counts in frames that include it. The
    // minimum keeps the erase within an envelope shorter than the lead-in.
    const auto lead_in = static_cast<std::ptrdiff_t>(std::min(stft.lead_in, envelope.size()));
    envelope.erase(envelope.begin(), envelope.begin() + lead_in);
    return envelope;
}

PeakPickConfig default_onset_picking(double sample_rate, std::size_t hop)
{
    const double frames_per_second = sample_rate / static_cast<double>(hop);
    const auto frames = [&](double seconds)
    { return static_cast<std::size_t>(std::floor(seconds * frames_per_second)); };
    // Window ends are exclusive, so a post_max of 1 looks at no later frame and post_avg needs the
    // extra 1. At 22050 Hz and hop 512 there are about 43.07 frames per second, giving pre_max 1,
    // pre_avg 4, post_avg 5 and wait 1.
    return {.pre_max = frames(0.03),
            .post_max = 1,
            .pre_avg = frames(0.10),
            .post_avg = frames(0.10) + 1,
            .delta = 0.07f,
            .wait = frames(0.03)};
}

std::vector<std::size_t> detect_onsets(std::span<const float> envelope, const PeakPickConfig& picking,
                                       bool backtrack)
{
    if (envelope.empty() ||
        !std::all_of(envelope.begin(), envelope.end(), [](float v) { return std::isfinite(v); }))
    {
        return {};
    }
    const auto [low, high] = std::minmax_element(envelope.begin(), envelope.end());
    const float lowest = *low;
    const float range = *high - lowest;
    // A constant envelope has no peaks, and scaling it would divide by zero.
    if (range <= 0.0f)
    {
        return {};
    }
    std::vector<float> scaled(envelope.size());
    std::transform(envelope.begin(), envelope.end(), scaled.begin(),
                   [lowest, range](float v) { return (v - lowest) / range; });
    auto onsets = peak_pick(scaled, picking);
    return backtrack ? backtrack_to_minima(onsets, scaled) : onsets;
}

std::vector<std::size_t> backtrack_to_minima(std::span<const std::size_t> events,
                                             std::span<const float> energy)
{
    // Frame 0 is listed unconditionally, so upper_bound cannot return the beginning and std::prev
    // below is valid.
    std::vector<std::size_t> minima{0};
    for (std::size_t i = 1; i + 1 < energy.size(); ++i)
    {
        // On a flat stretch the last frame counts. Energies 3, 1, 1, 4, 2, 5 give minima 0, 2 and
        // 4, so an event at 3 moves to 2.
        if (energy[i] <= energy[i - 1] && energy[i] < energy[i + 1])
        {
            minima.push_back(i);
        }
    }
    std::vector<std::size_t> moved;
    moved.reserve(events.size());
    for (const std::size_t event : events)
    {
        const auto after = std::upper_bound(minima.begin(), minima.end(), event);
        // Events with no minimum between them land on the same frame, and the duplicates are kept.
        moved.push_back(*std::prev(after));
    }
    return moved;
}

} // namespace ferrow::dsp
