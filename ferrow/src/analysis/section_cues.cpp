#include "analysis/section_cues.hpp"

#include "dsp/novelty.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ferrow::sections
{
namespace
{

constexpr std::size_t phrase_bars = 4;
constexpr std::array<std::size_t, 2> phrase_lags = {4, 8};
constexpr std::size_t novelty_kernel_bars = 4;

double distance(std::span<const float> a, std::span<const float> b)
{
    double squares = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const double difference = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squares += difference * difference;
    }
    return std::sqrt(squares);
}

// Every bar linked to the bars as near as the checkerboard reads (2 kernel − 1), with affinity
// exp(−distance / the median distance of those pairs): the band alone, so the cost grows with the
// bars, not with their square.
dsp::RecurrenceMatrix banded_affinity(const dsp::FrameMatrix& rows)
{
    const std::size_t reach = 2 * novelty_kernel_bars - 1;
    std::vector<std::vector<double>> distances(rows.frames);
    std::vector<double> all;
    for (std::size_t bar = 0; bar < rows.frames; ++bar)
    {
        const std::size_t first = bar > reach ? bar - reach : 0;
        for (std::size_t other = first; other < std::min(rows.frames, bar + reach + 1); ++other)
        {
            distances[bar].push_back(distance(rows.frame(bar), rows.frame(other)));
            if (other != bar)
            {
                all.push_back(distances[bar].back());
            }
        }
    }
    const auto middle = all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2);
    std::nth_element(all.begin(), middle, all.end());
    const double bandwidth = all.empty() ? 0.0 : *middle;
    dsp::RecurrenceMatrix matrix{rows.frames, std::vector<std::vector<dsp::RecurrenceLink>>(rows.frames)};
    for (std::size_t bar = 0; bar < rows.frames; ++bar)
    {
        const std::size_t first = bar > reach ? bar - reach : 0;
        for (std::size_t i = 0; i < distances[bar].size(); ++i)
        {
            const double affinity = bandwidth > 0.0 ? std::exp(-distances[bar][i] / bandwidth) : 1.0;
            matrix.rows[bar].push_back({first + i, static_cast<float>(affinity)});
        }
    }
    return matrix;
}

} // namespace

std::vector<double> phrase_change(const BarFeatures& features)
{
    const std::size_t bars = features.bars;
    std::vector<double> change(bars, 0.0);
    for (std::size_t bar = 0; bar + phrase_bars <= bars; ++bar)
    {
        double least = std::numeric_limits<double>::infinity();
        for (const std::size_t lag : phrase_lags)
        {
            if (bar < lag)
            {
                continue;
            }
            double sum = 0.0;
            for (std::size_t i = 0; i < phrase_bars; ++i)
            {
                sum += bar_distance(features, bar + i, bar + i - lag);
            }
            least = std::min(least, sum / static_cast<double>(phrase_bars));
        }
        change[bar] = std::isfinite(least) ? least : 0.0;
    }
    // Only the peaks count: the change rises over the bars before a boundary and falls after it.
    std::vector<double> peaks(bars, 0.0);
    for (std::size_t bar = 1; bar + 1 < bars; ++bar)
    {
        peaks[bar] = std::max(0.0, change[bar] - std::max(change[bar - 1], change[bar + 1]));
    }
    return peaks;
}

std::vector<double> timbre_novelty(const BarFeatures& features)
{
    std::vector<double> novelty(features.bars, 0.0);
    const auto timbre = std::find_if(features.blocks.begin(), features.blocks.end(),
                                     [](const FeatureBlock& block) { return block.kind == "timbre"; });
    if (timbre == features.blocks.end() || features.bars < 2 * novelty_kernel_bars + 1)
    {
        return novelty;
    }
    const auto curve = dsp::checkerboard_novelty(banded_affinity(timbre->rows), novelty_kernel_bars);
    const float largest = *std::max_element(curve.begin(), curve.end());
    for (std::size_t bar = 0; bar < features.bars && largest > 0.0f; ++bar)
    {
        novelty[bar] = std::max(0.0, static_cast<double>(curve[bar] / largest));
    }
    return novelty;
}

} // namespace ferrow::sections
