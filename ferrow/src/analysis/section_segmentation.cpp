#include "analysis/section_segmentation.hpp"

#include "analysis/section_cues.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ferrow::sections
{
namespace
{

constexpr double first_confidence = 0.5;

// Every bar as one vector, each block scaled by the square root of its share of the weights, with
// running sums so that a run's spread costs one pass over the dimensions.
class RunSpread
{
public:
    explicit RunSpread(const BarFeatures& features) : dimensions_(0), bars_(features.bars)
    {
        double total = 0.0;
        for (const FeatureBlock& block : features.blocks)
        {
            total += block.weight;
            dimensions_ += block.rows.bins;
        }
        sums_.assign((bars_ + 1) * dimensions_, 0.0);
        squares_.assign(bars_ + 1, 0.0);
        for (std::size_t bar = 0; bar < bars_; ++bar)
        {
            std::size_t offset = 0;
            double square = 0.0;
            for (const FeatureBlock& block : features.blocks)
            {
                const double scale = total > 0.0 ? std::sqrt(block.weight / total) : 0.0;
                const auto row = block.rows.frame(bar);
                for (std::size_t i = 0; i < row.size(); ++i)
                {
                    const double value = scale * static_cast<double>(row[i]);
                    sums_[(bar + 1) * dimensions_ + offset + i] =
                        sums_[bar * dimensions_ + offset + i] + value;
                    square += value * value;
                }
                offset += row.size();
            }
            squares_[bar + 1] = squares_[bar] + square;
        }
    }

    // Sum over bars [first, last) of the squared distance to their mean.
    double operator()(std::size_t first, std::size_t last) const
    {
        const double count = static_cast<double>(last - first);
        double mean_square = 0.0;
        for (std::size_t i = 0; i < dimensions_; ++i)
        {
            const double sum = sums_[last * dimensions_ + i] - sums_[first * dimensions_ + i];
            mean_square += sum * sum;
        }
        return std::max(0.0, squares_[last] - squares_[first] - mean_square / count);
    }

private:
    std::size_t dimensions_;
    std::size_t bars_;
    std::vector<double> sums_;
    std::vector<double> squares_;
};

// A short first or last section is an intro or outro to something: the rest of the song must
// hold a whole section.
bool allowed_length(std::size_t first, std::size_t last, std::size_t bars, const SegmentationRules& rules)
{
    const std::size_t length = last - first;
    if (length > rules.longest_bars)
    {
        return false;
    }
    if (length >= rules.shortest_bars)
    {
        return true;
    }
    const bool short_intro = first == 0 && last + rules.shortest_bars <= bars;
    const bool short_outro = last == bars && first >= rules.shortest_bars;
    return length >= rules.shortest_edge_bars && (short_intro || short_outro);
}

} // namespace

std::vector<SectionStart> section_starts(const BarFeatures& features, const SegmentationRules& rules)
{
    const std::size_t bars = features.bars;
    if (bars < 2 * rules.shortest_edge_bars)
    {
        return {{0, first_confidence}};
    }
    const RunSpread spread(features);
    const std::vector<double> phrase = phrase_change(features);
    const std::vector<double> novelty = timbre_novelty(features);
    const auto earned = [&](std::size_t bar)
    { return bar == 0 ? 0.0 : rules.phrase_weight * phrase[bar] + rules.novelty_weight * novelty[bar]; };
    constexpr double unreachable = std::numeric_limits<double>::infinity();
    // best[j]: the least cost of bars [0, j) split into sections; from[j]: where its last one starts.
    std::vector<double> best{0.0};
    best.resize(bars + 1, unreachable);
    std::vector<std::size_t> from(bars + 1, 0);
    for (std::size_t last = 1; last <= bars; ++last)
    {
        const std::size_t earliest = last > rules.longest_bars ? last - rules.longest_bars : 0;
        for (std::size_t first = earliest; first < last; ++first)
        {
            if (best[first] == unreachable || !allowed_length(first, last, bars, rules))
            {
                continue;
            }
            const double cost = best[first] + spread(first, last) + rules.boundary_cost - earned(first);
            if (cost < best[last])
            {
                best[last] = cost;
                from[last] = first;
            }
        }
    }
    if (best[bars] == unreachable)
    {
        return {{0, first_confidence}};
    }
    std::vector<std::size_t> bounds{bars};
    for (std::size_t end = bars; end > 0; end = from[end])
    {
        bounds.push_back(from[end]);
    }
    std::reverse(bounds.begin(), bounds.end());
    std::vector<SectionStart> starts{{0, first_confidence}};
    for (std::size_t i = 1; i + 1 < bounds.size(); ++i)
    {
        const double gain = spread(bounds[i - 1], bounds[i + 1]) - spread(bounds[i - 1], bounds[i]) -
                            spread(bounds[i], bounds[i + 1]);
        starts.push_back({bounds[i], 1.0 - std::exp(-std::max(0.0, gain) / rules.boundary_cost)});
    }
    return starts;
}

} // namespace ferrow::sections
