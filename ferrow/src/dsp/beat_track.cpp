/*
 * Finds beats by turning the envelope into a smoothed score, linking each frame to its best
 * earlier frame, and walking the links back from a chosen last beat. track_beats runs the steps in
 * order: local_score, dynamic_programme, last_beat, the walk, and optionally trimmed. All of them
 * share one frame numbering, so a beat is an index into the envelope, the score and the chains
 * alike. The helpers rely on track_beats having turned away empty and all-zero envelopes.
 */
#include "dsp/beat_track.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ferrow::dsp
{
namespace
{
std::vector<double> local_score(std::span<const float> envelope, double period)
{
    const auto count = static_cast<double>(envelope.size());
    double mean = 0.0;
    for (const double v : envelope)
    {
        mean += v / count;
    }
    double squares = 0.0;
    for (const double v : envelope)
    {
        squares += (v - mean) * (v - mean);
    }
    // The sample deviation divides by count − 1, so a single frame is given 0 instead of dividing
    // by zero.
    const double deviation = envelope.size() > 1 ? std::sqrt(squares / (count - 1.0)) : 0.0;
    // The tiny addend keeps the scale finite for a constant envelope, whose deviation is 0.
    const double scale = 1.0 / (deviation + static_cast<double>(std::numeric_limits<float>::min()));

    // Taps beyond the envelope's length never meet a frame.
    const auto reach = std::min(static_cast<std::ptrdiff_t>(std::nearbyint(period)),
                                static_cast<std::ptrdiff_t>(envelope.size()));
    std::vector<double> taps;
    for (std::ptrdiff_t k = -reach; k <= reach; ++k)
    {
        // The Gaussian narrows with the tempo: at a period of 64 frames σ is 2 frames, so the tap
        // at k = 2 has x = 1 and weight 0.607.
        const double x = static_cast<double>(k) * 32.0 / period;
        taps.push_back(std::exp(-0.5 * x * x));
    }
    const auto length = static_cast<std::ptrdiff_t>(envelope.size());
    std::vector<double> score(envelope.size(), 0.0);
    for (std::ptrdiff_t i = 0; i < length; ++i)
    {
        double sum = 0.0;
        for (std::ptrdiff_t k = -reach; k <= reach; ++k)
        {
            const std::ptrdiff_t source = i - k;
            // Frames outside the envelope count as zero, so scores near both ends come out lower
            // than in the middle.
            if (source >= 0 && source < length)
            {
                sum += taps[static_cast<std::size_t>(k + reach)] *
                       static_cast<double>(envelope[static_cast<std::size_t>(source)]);
            }
        }
        score[static_cast<std::size_t>(i)] = sum * scale;
    }
    return score;
}

// Result of the forward pass, one entry per frame. A backlink of −1 marks the first beat of a
// chain and ends the walk back.
struct Chains
{
    std::vector<std::ptrdiff_t> backlink;
    std::vector<double> cumulative;
};

Chains dynamic_programme(std::span<const double> score, double period, double tightness)
{
    const auto nearest = static_cast<std::ptrdiff_t>(std::nearbyint(period / 2.0));
    const auto farthest = std::min(static_cast<std::ptrdiff_t>(std::nearbyint(2.0 * period)),
                                   static_cast<std::ptrdiff_t>(score.size()));
    // Indexed directly by distance d; entries below the nearest allowed distance stay 0 and are
    // not read.
    std::vector<double> penalty(static_cast<std::size_t>(farthest + 1), 0.0);
    // Distances start at 1 even when half the period rounds to 0, because a frame cannot follow
    // itself and ln 0 is infinite.
    for (std::ptrdiff_t d = std::max<std::ptrdiff_t>(nearest, 1); d <= farthest; ++d)
    {
        // The logarithm makes half and double the period equally costly. With period 40 and
        // tightness 100, d = 40 costs 0, d = 44 about 0.9, and d = 20 or 80 about 48.
        const double deviation = std::log(static_cast<double>(d)) - std::log(period);
        penalty[static_cast<std::size_t>(d)] = tightness * deviation * deviation;
    }
    const double start_threshold = 0.01 * *std::max_element(score.begin(), score.end());

    const auto length = static_cast<std::ptrdiff_t>(score.size());
    Chains chains{std::vector<std::ptrdiff_t>(score.size(), -1), std::vector<double>(score.size(), 0.0)};
    bool started = false;
    for (std::ptrdiff_t i = 0; i < length; ++i)
    {
        double best = -std::numeric_limits<double>::infinity();
        std::ptrdiff_t predecessor = -1;
        for (std::ptrdiff_t d = std::max<std::ptrdiff_t>(nearest, 1); d <= farthest && i - d >= 0; ++d)
        {
            const double candidate =
                chains.cumulative[static_cast<std::size_t>(i - d)] - penalty[static_cast<std::size_t>(d)];
            // The strict comparison keeps the shortest distance when candidates tie.
            if (candidate > best)
            {
                best = candidate;
                predecessor = i - d;
            }
        }
        const auto index = static_cast<std::size_t>(i);
        // Frames too early to have a predecessor start from their own score alone.
        chains.cumulative[index] = score[index] + (predecessor >= 0 ? best : 0.0);
        // Until the first strong enough frame the backlink stays −1, although the cumulative score
        // already includes a predecessor. Once started, weak frames are linked too, so chains can
        // cross quiet passages.
        if (started || score[index] >= start_threshold)
        {
            chains.backlink[index] = predecessor;
            started = true;
        }
    }
    return chains;
}

// A plateau counts once, at its left edge. Frame 0 never qualifies, while the final frame needs
// just a rise; testing for it first avoids reading past the end.
bool is_local_max(std::span<const double> x, std::size_t n)
{
    return n > 0 && x[n] > x[n - 1] && (n + 1 == x.size() || x[n] >= x[n + 1]);
}

// Picks where the walk back begins. The median guards against ending on a tiny late peak. Peaks 2,
// 4, 6 and 8 have median 5, so the last one of at least 2.5 is chosen. Without any peak the final
// frame is used, so the input must not be empty.
std::size_t last_beat(std::span<const double> cumulative)
{
    std::vector<double> peaks;
    for (std::size_t n = 0; n < cumulative.size(); ++n)
    {
        if (is_local_max(cumulative, n))
        {
            peaks.push_back(cumulative[n]);
        }
    }
    if (peaks.empty())
    {
        return cumulative.size() - 1;
    }
    const std::size_t middle = peaks.size() / 2;
    std::nth_element(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(middle), peaks.end());
    double median = peaks[middle];
    if (peaks.size() % 2 == 0)
    {
        // nth_element leaves the smaller peaks in front, so the largest of them is the lower of
        // the two middle values.
        median = 0.5 * (median + *std::max_element(peaks.begin(),
                                                   peaks.begin() + static_cast<std::ptrdiff_t>(middle)));
    }
    for (std::size_t n = cumulative.size(); n-- > 0;)
    {
        if (is_local_max(cumulative, n) && cumulative[n] >= 0.5 * median)
        {
            return n;
        }
    }
    return cumulative.size() - 1;
}

// Needs at least one beat, which the walk back provides, since it starts at a real frame.
std::vector<std::size_t> trimmed(std::vector<std::size_t> beats, std::span<const double> score)
{
    // The outer weights are zero, so just the direct neighbours add to a beat. Three beats scoring
    // 4 smooth to 6, 8 and 6, with RMS 6.73 and a threshold of 3.37.
    constexpr double hann5[] = {0.0, 0.5, 1.0, 0.5, 0.0};
    const auto count = static_cast<std::ptrdiff_t>(beats.size());
    double squares = 0.0;
    for (std::ptrdiff_t i = 0; i < count; ++i)
    {
        double smooth = 0.0;
        for (std::ptrdiff_t k = -2; k <= 2; ++k)
        {
            if (i + k >= 0 && i + k < count)
            {
                smooth += hann5[k + 2] * score[beats[static_cast<std::size_t>(i + k)]];
            }
        }
        squares += smooth * smooth;
    }
    const double threshold = 0.5 * std::sqrt(squares / static_cast<double>(count));
    const auto strong = [&](std::size_t frame) { return score[frame] > threshold; };
    // The bounds are sought over all frames, not just beats, and `last` is one past the final
    // strong frame. If no frame is strong, both reach the end and every beat is dropped.
    std::size_t first = 0;
    while (first < score.size() && !strong(first))
    {
        ++first;
    }
    std::size_t last = score.size();
    while (last > first && !strong(last - 1))
    {
        --last;
    }
    std::erase_if(beats, [&](std::size_t frame) { return frame < first || frame >= last; });
    return beats;
}
} // namespace

std::vector<std::size_t> track_beats(std::span<const float> envelope, double bpm, double frame_rate,
                                     const BeatTrackConfig& config)
{
    if (!(bpm > 0.0) || !(frame_rate > 0.0) || !(config.tightness > 0.0))
    {
        throw std::invalid_argument("beat tracking needs a positive tempo, frame rate and tightness");
    }
    // Besides saving work, this keeps empty input from max_element and from the size − 1 in
    // last_beat.
    if (std::none_of(envelope.begin(), envelope.end(), [](float v) { return v != 0.0f; }))
    {
        return {};
    }
    // Frames per beat: 120 BPM at 100 frames per second gives 50.
    const double period = 60.0 * frame_rate / bpm;
    const auto score = local_score(envelope, period);
    const auto chains = dynamic_programme(score, period, config.tightness);

    std::vector<std::size_t> beats;
    // Each backlink points to an earlier frame, so the walk ends at −1; it collects beats latest
    // first, hence the reversal.
    for (auto n = static_cast<std::ptrdiff_t>(last_beat(chains.cumulative)); n >= 0;
         n = chains.backlink[static_cast<std::size_t>(n)])
    {
        beats.push_back(static_cast<std::size_t>(n));
    }
    std::reverse(beats.begin(), beats.end());
    return config.trim ? trimmed(std::move(beats), score) : beats;
}

} // namespace ferrow::dsp
