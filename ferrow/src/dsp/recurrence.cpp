#include "dsp/recurrence.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace ferrow::dsp
{
namespace
{
using Neighbour = std::pair<float, std::size_t>; // distance, frame

std::size_t neighbour_count(std::size_t frames, const RecurrenceConfig& config)
{
    if (config.k)
    {
        return *config.k;
    }
    if (frames <= 2 * config.width + 1)
    {
        return 2;
    }
    return 2 *
           static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(frames - 2 * config.width + 1))));
}

float distance(const FrameMatrix& features, std::size_t a, std::size_t b)
{
    const auto x = features.frame(a);
    const auto y = features.frame(b);
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double difference = static_cast<double>(x[i] - y[i]);
        sum += difference * difference;
    }
    return static_cast<float>(std::sqrt(sum));
}

// Each frame's k nearest frames outside the width band, sorted by frame.
std::vector<std::vector<Neighbour>> nearest_neighbours(const FrameMatrix& features, std::size_t width,
                                                       std::size_t k)
{
    std::vector<std::vector<Neighbour>> neighbours(features.frames);
    std::vector<Neighbour> candidates;
    for (std::size_t i = 0; i < features.frames; ++i)
    {
        candidates.clear();
        for (std::size_t j = 0; j < features.frames; ++j)
        {
            if ((i > j ? i - j : j - i) >= width)
            {
                candidates.emplace_back(distance(features, i, j), j);
            }
        }
        const std::size_t keep = std::min(k, candidates.size());
        std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep),
                          candidates.end());
        candidates.resize(keep);
        std::sort(candidates.begin(), candidates.end(),
                  [](const Neighbour& a, const Neighbour& b) { return a.second < b.second; });
        neighbours[i] = candidates;
    }
    return neighbours;
}

bool links_to(const std::vector<Neighbour>& row, std::size_t frame)
{
    const auto found = std::lower_bound(row.begin(), row.end(), frame,
                                        [](const Neighbour& n, std::size_t f) { return n.second < f; });
    return found != row.end() && found->second == frame;
}

float median(std::vector<float> values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const float upper = values[middle];
    if (values.size() % 2 == 1)
    {
        return upper;
    }
    return 0.5f *
           (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)));
}
} // namespace

RecurrenceMatrix recurrence_affinity(const FrameMatrix& features, const RecurrenceConfig& config)
{
    if (config.width < 1 || config.width > features.frames)
    {
        throw std::invalid_argument("recurrence width must lie between 1 and the number of frames");
    }
    const auto neighbours =
        nearest_neighbours(features, config.width, neighbour_count(features.frames, config));

    std::vector<std::vector<Neighbour>> mutual(features.frames);
    std::vector<float> farthest;
    for (std::size_t i = 0; i < features.frames; ++i)
    {
        for (const auto& link : neighbours[i])
        {
            if (links_to(neighbours[link.second], i))
            {
                mutual[i].push_back(link);
            }
        }
        if (!mutual[i].empty())
        {
            farthest.push_back(std::max_element(mutual[i].begin(), mutual[i].end())->first);
        }
    }

    RecurrenceMatrix matrix{features.frames, std::vector<std::vector<RecurrenceLink>>(features.frames)};
    const float bandwidth = farthest.empty() ? 0.0f : median(std::move(farthest));
    for (std::size_t i = 0; i < features.frames; ++i)
    {
        for (const auto& [d, j] : mutual[i])
        {
            const float affinity = bandwidth > 0.0f ? std::exp(-d / bandwidth) : 1.0f;
            matrix.rows[i].push_back({j, affinity});
        }
    }
    return matrix;
}

} // namespace ferrow::dsp
