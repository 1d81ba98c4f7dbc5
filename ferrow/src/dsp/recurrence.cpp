/*
 * Builds a sparse affinity matrix by comparing every frame with every other frame at least the
 * configured width away. Each frame's nearest neighbours are listed first, then links that are not
 * mutual are dropped, and the distances that remain set the bandwidth that turns them into
 * affinities. Lists stay sorted by frame throughout, which the mutual test and the column order of
 * the result both rely on.
 */
#include "dsp/recurrence.hpp"

#include "dsp/recurrence_rules.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ferrow::dsp
{
namespace
{
using Neighbour = std::pair<float, std::size_t>; // distance, frame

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
            // A width of at least 1 excludes the frame itself. When the width equals the frame
            // count, no pair is far enough apart and every list is empty.
            if ((i > j ? i - j : j - i) >= width)
            {
                candidates.emplace_back(recurrence_rules::distance(features.frame(i), features.frame(j)), j);
            }
        }
        const std::size_t keep = std::min(k, candidates.size());
        // Pairs compare by distance and then by frame, which settles ties in favour of the earlier
        // frame.
        std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep),
                          candidates.end());
        candidates.resize(keep);
        // links_to searches these lists by bisection on the frame, so distance order has to give
        // way to frame order.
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

} // namespace

RecurrenceMatrix recurrence_affinity(const FrameMatrix& features, const RecurrenceConfig& config)
{
    if (config.width < 1 || config.width > features.frames)
    {
        throw std::invalid_argument("recurrence width must lie between 1 and the number of frames");
    }
    const auto neighbours = nearest_neighbours(features, config.width,
                                               recurrence_rules::neighbour_count(features.frames, config));

    std::vector<std::vector<Neighbour>> mutual(features.frames);
    std::vector<float> farthest;
    for (std::size_t i = 0; i < features.frames; ++i)
    {
        for (const auto& link : neighbours[i])
        {
            // With one neighbour each and frames at 0, 1 and 3 on a line, frames 0 and 1 name each
            // other, while frame 2 names 1 without being named back and ends up with no link.
            if (links_to(neighbours[link.second], i))
            {
                mutual[i].push_back(link);
            }
        }
        if (!mutual[i].empty())
        {
            // Frames without a mutual link add nothing, so they do not affect the bandwidth.
            farthest.push_back(std::max_element(mutual[i].begin(), mutual[i].end())->first);
        }
    }

    RecurrenceMatrix matrix{features.frames, std::vector<std::vector<RecurrenceLink>>(features.frames)};
    // The bandwidth depends on all frames, so no affinity can be computed until the loop above has
    // finished.
    const float bandwidth = recurrence_rules::bandwidth(std::move(farthest));
    for (std::size_t i = 0; i < features.frames; ++i)
    {
        for (const auto& [d, j] : mutual[i])
        {
            matrix.rows[i].push_back({j, recurrence_rules::affinity(d, bandwidth)});
        }
    }
    return matrix;
}

} // namespace ferrow::dsp
