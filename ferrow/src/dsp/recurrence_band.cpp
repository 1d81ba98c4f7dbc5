#include "dsp/recurrence_band.hpp"

#include "dsp/recurrence_rules.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

namespace ferrow::dsp
{
namespace
{

// Ordered as recurrence_affinity ranks neighbours: nearer first, equal distances to the earlier frame.
struct Neighbour
{
    float distance = 0.0f;
    std::uint32_t frame = 0;

    auto operator<=>(const Neighbour&) const = default;
};

// A candidate that passed a row's threshold, with its estimated squared distance.
struct Survivor
{
    float estimate = 0.0f;
    std::uint32_t frame = 0;
};

// Frames are compared in blocks of rows against chunks of columns, so that a chunk of every
// coefficient stays in the first-level cache while a block of rows reads it; each row takes
// `lanes` columns at a time, whose sums stay in vector registers.
constexpr std::size_t block_rows = 8;
constexpr std::size_t chunk_columns = 512;
constexpr std::size_t lanes = 16;
// MFCCs spread most in their first coefficients: after these, most groups of columns are already
// beyond a row's threshold.
constexpr std::size_t leading_coefficients = 3;

// Four floats in one vector register (SSE on x86-64, NEON on ARM), a type GCC and Clang provide.
using Quad = float __attribute__((vector_size(16)));
using QuadMask = std::int32_t __attribute__((vector_size(16)));
using Lanes = std::array<Quad, lanes / 4>;

// A row's threshold is first read off a sample of about `samples_per_neighbour` × k candidates,
// aiming at `survivor_factor` × k survivors; when fewer survive, `retry_factor` times as many.
constexpr std::size_t samples_per_neighbour = 2;
constexpr double survivor_factor = 1.5;
constexpr std::size_t retry_factor = 4;

// Some frames' coefficients, coefficient by coefficient: one coefficient of consecutive frames
// loads as one vector. Padding up to `padded` reads as NaN, which no threshold admits.
struct CoefficientMajor
{
    std::size_t padded = 0;
    std::vector<float> values;

    // The frames listed, padded to a multiple of `multiple`.
    CoefficientMajor(const FrameMatrix& features, std::span<const std::uint32_t> frames, std::size_t multiple)
        : padded((frames.size() + multiple - 1) / multiple * multiple),
          values(padded * features.bins, std::numeric_limits<float>::quiet_NaN())
    {
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            for (std::size_t bin = 0; bin < features.bins; ++bin)
            {
                values[bin * padded + i] = features.at(frames[i], bin);
            }
        }
    }
};

std::vector<std::uint32_t> every_nth_frame(std::size_t frames, std::size_t stride)
{
    std::vector<std::uint32_t> chosen;
    for (std::size_t frame = 0; frame < frames; frame += stride)
    {
        chosen.push_back(static_cast<std::uint32_t>(frame));
    }
    return chosen;
}

// Frames by their first coefficient, ascending.
std::vector<std::uint32_t> by_first_coefficient(const FrameMatrix& features)
{
    std::vector<std::uint32_t> order = every_nth_frame(features.frames, 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return features.at(a, 0) < features.at(b, 0); });
    return order;
}

// Adds the squared differences of coefficients [first, last) between `frame` and the `lanes`
// columns from `start` to `sums`, in float: the estimate of a squared distance. Its terms are
// nonnegative and each product and partial sum is rounded once, so it lies within a relative
// 14 × 2⁻²⁴ (plus float underflow, below 1e-43) of the exact double sum. Written with explicit
// vectors: left alone, compilers vectorise across the coefficients instead.
void accumulate(const CoefficientMajor& columns, std::span<const float> frame, std::size_t start,
                std::size_t first, std::size_t last, Lanes& sums)
{
    for (std::size_t bin = first; bin < last; ++bin)
    {
        const float* column = columns.values.data() + bin * columns.padded + start;
        const Quad value = {frame[bin], frame[bin], frame[bin], frame[bin]};
        for (std::size_t quad = 0; quad < sums.size(); ++quad)
        {
            Quad loaded;
            std::memcpy(&loaded, column + 4 * quad, sizeof loaded);
            const Quad difference = loaded - value;
            sums[quad] += difference * difference;
        }
    }
}

// Bit i set when lane i of `sums` is within `threshold`.
std::uint32_t lanes_within(const Lanes& sums, float threshold)
{
    const Quad limit = {threshold, threshold, threshold, threshold};
    const QuadMask weights = {1, 2, 4, 8};
    QuadMask bits = {};
    for (std::size_t quad = 0; quad < sums.size(); ++quad)
    {
        bits |= (sums[quad] <= limit) & (weights << static_cast<int>(4 * quad));
    }
    return static_cast<std::uint32_t>(bits[0] | bits[1] | bits[2] | bits[3]);
}

// The estimate beyond which a candidate cannot be among the k nearest, when the k-th smallest
// estimate is `kth`: the k candidates estimated at most `kth` are exactly at most
// (kth + 1e-30) / (1 − 1e-6) apart, and one estimated beyond the result at least
// (result − 1e-30) / (1 + 1e-6), whose root rounds to a strictly larger float distance.
float cutoff_for(float kth)
{
    constexpr double slack = 1e-30;
    return static_cast<float>((static_cast<double>(kth) + slack) * (1.0 + 1e-5) + slack);
}

// Each frame's k nearest candidates (all candidates when there are no more than k). Every pair
// that could be near is estimated in float; only candidates that may be among the k nearest are
// measured exactly.
//
// Frames are kept in the order of their first coefficient, the one that spreads most. A squared
// distance is at least the squared difference of the first coefficients (estimates included:
// partial sums only grow, rounding being monotonic), so the columns a row may keep form one run
// of that order, its slab, and only the slab is estimated. Rows are taken in the same order, so a
// block of rows shares nearly the same slab.
class NeighbourSearch
{
public:
    NeighbourSearch(const FrameMatrix& features, std::size_t width, std::size_t k)
        : features_(features), width_(width), k_(k), order_(by_first_coefficient(features)),
          sample_stride_(std::max<std::size_t>(1, features.frames /
                                                      (samples_per_neighbour * std::max<std::size_t>(k, 1)))),
          columns_(features, order_, lanes),
          samples_(features, every_nth_frame(features.frames, sample_stride_), lanes)
    {
    }

    // Calls visit(frame, its neighbours in no particular order) for every frame, in the order of
    // their first coefficient.
    template <typename Visit>
    void run(Visit&& visit)
    {
        if (k_ == 0)
        {
            return;
        }
        for (std::size_t first = 0; first < order_.size(); first += block_rows)
        {
            const std::size_t rows = std::min(block_rows, order_.size() - first);
            Slab block{columns_.padded, 0};
            for (std::size_t slot = 0; slot < rows; ++slot)
            {
                survivors_[slot].clear();
                thresholds_[slot] = sampled_threshold(order_[first + slot], 1);
                slabs_[slot] = slab(order_[first + slot], thresholds_[slot]);
                block = {std::min(block.begin, slabs_[slot].begin), std::max(block.end, slabs_[slot].end)};
            }
            for (std::size_t chunk = block.begin; chunk < block.end; chunk += chunk_columns)
            {
                for (std::size_t slot = 0; slot < rows; ++slot)
                {
                    const std::size_t end = std::min({chunk + chunk_columns, block.end, slabs_[slot].end});
                    for (std::size_t start = std::max(chunk, slabs_[slot].begin); start < end; start += lanes)
                    {
                        keep_within(order_[first + slot], start, thresholds_[slot], survivors_[slot]);
                    }
                }
            }
            for (std::size_t slot = 0; slot < rows; ++slot)
            {
                visit(order_[first + slot], nearest(order_[first + slot], slot));
            }
        }
    }

private:
    // Positions [begin, end) in the order of the first coefficient, begin a multiple of `lanes`.
    struct Slab
    {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    bool is_candidate(std::size_t row, std::size_t column) const
    {
        return (row > column ? row - column : column - row) >= width_;
    }

    std::size_t candidate_count(std::size_t row) const
    {
        const std::size_t reach = width_ - 1;
        const std::size_t excluded = std::min(row, reach) + std::min(features_.frames - 1 - row, reach) + 1;
        return features_.frames - excluded;
    }

    // The columns whose first coefficient lies within √threshold of the row's, widened by far more
    // than float rounding (and underflow of the square) can account for.
    Slab slab(std::size_t row, float threshold) const
    {
        if (std::isinf(threshold))
        {
            return {0, order_.size()};
        }
        const double reach = std::sqrt(static_cast<double>(threshold)) * (1.0 + 1e-5) + 1e-18;
        const double centre = static_cast<double>(features_.at(row, 0));
        const float* first = columns_.values.data();
        const float* last = first + order_.size();
        const float* begin =
            std::lower_bound(first, last, centre - reach,
                             [](float value, double bound) { return static_cast<double>(value) < bound; });
        const float* end =
            std::upper_bound(first, last, centre + reach,
                             [](double bound, float value) { return bound < static_cast<double>(value); });
        return {static_cast<std::size_t>(begin - first) / lanes * lanes,
                static_cast<std::size_t>(end - first)};
    }

    // Adds the candidates among the columns from position `start` whose estimates from `row` lie
    // within `threshold`. A group of columns already beyond the threshold after the leading
    // coefficients is passed over.
    void keep_within(std::size_t row, std::size_t start, float threshold, std::vector<Survivor>& kept) const
    {
        const auto frame = features_.frame(row);
        const std::size_t leading = std::min(leading_coefficients, frame.size());
        Lanes sums{};
        accumulate(columns_, frame, start, 0, leading, sums);
        if (lanes_within(sums, threshold) == 0)
        {
            return;
        }
        accumulate(columns_, frame, start, leading, frame.size(), sums);
        for (std::uint32_t within = lanes_within(sums, threshold); within != 0; within &= within - 1)
        {
            const auto lane = static_cast<std::size_t>(std::countr_zero(within));
            if (is_candidate(row, order_[start + lane]))
            {
                kept.push_back({sums[lane / 4][lane % 4], order_[start + lane]});
            }
        }
    }

    void collect(std::size_t row, float threshold, std::vector<Survivor>& kept) const
    {
        kept.clear();
        const Slab within = slab(row, threshold);
        for (std::size_t start = within.begin; start < within.end; start += lanes)
        {
            keep_within(row, start, threshold, kept);
        }
    }

    // An estimate below which some survivor_factor × k × attempt candidates of `row` lie, read off
    // the sample; +∞ when that would be all of them.
    float sampled_threshold(std::size_t row, std::size_t attempt)
    {
        const auto wanted = static_cast<std::size_t>(survivor_factor * static_cast<double>(k_ * attempt));
        const std::size_t rank = (wanted + sample_stride_ - 1) / sample_stride_ + 2;
        if (wanted >= candidate_count(row) || rank >= candidate_count(row) / sample_stride_)
        {
            return std::numeric_limits<float>::infinity();
        }
        sampled_.clear();
        for (std::size_t start = 0; start < samples_.padded; start += lanes)
        {
            Lanes sums{};
            accumulate(samples_, features_.frame(row), start, 0, features_.bins, sums);
            std::array<float, lanes> estimates;
            std::memcpy(estimates.data(), sums.data(), sizeof estimates);
            for (std::size_t lane = 0; lane < lanes; ++lane)
            {
                const std::size_t column = (start + lane) * sample_stride_;
                if (column < features_.frames && is_candidate(row, column))
                {
                    sampled_.push_back(estimates[lane]);
                }
            }
        }
        std::nth_element(sampled_.begin(), sampled_.begin() + static_cast<std::ptrdiff_t>(rank),
                         sampled_.end());
        return sampled_[rank];
    }

    // The k nearest candidates of `row` (block position `slot`). Its survivors must hold every
    // candidate within the cutoff of their k-th smallest estimate; until they do, the row is
    // compared again with a wider threshold.
    std::span<const Neighbour> nearest(std::size_t row, std::size_t slot)
    {
        std::vector<Survivor>& survivors = survivors_[slot];
        float threshold = thresholds_[slot];
        float cutoff = std::numeric_limits<float>::infinity();
        for (std::size_t attempt = 1; !std::isinf(threshold); ++attempt)
        {
            if (survivors.size() >= k_)
            {
                std::nth_element(survivors.begin(), survivors.begin() + static_cast<std::ptrdiff_t>(k_ - 1),
                                 survivors.end(),
                                 [](const Survivor& a, const Survivor& b)
                                 { return a.estimate < b.estimate; });
                cutoff = cutoff_for(survivors[k_ - 1].estimate);
                if (cutoff <= threshold)
                {
                    break;
                }
                threshold = cutoff;
            }
            else
            {
                threshold = attempt == 1 ? sampled_threshold(row, retry_factor)
                                         : std::numeric_limits<float>::infinity();
            }
            collect(row, threshold, survivors);
        }

        nearest_.clear();
        for (const Survivor& survivor : survivors)
        {
            if (survivor.estimate <= cutoff)
            {
                nearest_.push_back(
                    {recurrence_rules::distance(features_.frame(row), features_.frame(survivor.frame)),
                     survivor.frame});
            }
        }
        if (nearest_.size() > k_)
        {
            std::nth_element(nearest_.begin(), nearest_.begin() + static_cast<std::ptrdiff_t>(k_ - 1),
                             nearest_.end());
            nearest_.resize(k_);
        }
        return nearest_;
    }

    const FrameMatrix& features_;
    std::size_t width_;
    std::size_t k_;
    std::vector<std::uint32_t> order_; // frames by their first coefficient
    std::size_t sample_stride_;
    CoefficientMajor columns_; // every frame, in `order_`
    CoefficientMajor samples_; // every sample_stride-th frame
    std::vector<float> sampled_;
    std::array<float, block_rows> thresholds_{};
    std::array<Slab, block_rows> slabs_{};
    std::array<std::vector<Survivor>, block_rows> survivors_;
    std::vector<Neighbour> nearest_;
};

// Whether `frame` is among the neighbours of a frame whose farthest neighbour is `farthest`.
bool within(const Neighbour& farthest, float distance, std::size_t frame)
{
    return Neighbour{distance, static_cast<std::uint32_t>(frame)} <= farthest;
}

struct Link
{
    std::size_t row = 0;
    std::size_t column = 0;
    float distance = 0.0f;
};

} // namespace

RecurrenceMatrix recurrence_affinity_band(const FrameMatrix& features, const RecurrenceConfig& config,
                                          std::size_t reach)
{
    if (config.width < 1 || config.width > features.frames)
    {
        throw std::invalid_argument("recurrence width must lie between 1 and the number of frames");
    }
    const std::size_t frames = features.frames;
    // A link is mutual when each frame is among the other's neighbours. When a frame names a
    // neighbour that came before it, that neighbour's list is complete and the link can be
    // settled: every link is settled once, by the later of its frames, and no list is kept.
    constexpr float unlinked = -1.0f;
    std::vector<Neighbour> farthest_neighbour(frames, {-std::numeric_limits<float>::infinity(), 0});
    std::vector<bool> done(frames, false);
    std::vector<float> farthest_link(frames, unlinked);
    std::vector<Link> near_links;
    NeighbourSearch(features, config.width, recurrence_rules::neighbour_count(frames, config))
        .run(
            [&](std::size_t frame, std::span<const Neighbour> neighbours)
            {
                for (const Neighbour& neighbour : neighbours)
                {
                    farthest_neighbour[frame] = std::max(farthest_neighbour[frame], neighbour);
                }
                done[frame] = true;
                for (const Neighbour& neighbour : neighbours)
                {
                    const std::size_t other = neighbour.frame;
                    if (!done[other] || !within(farthest_neighbour[other], neighbour.distance, frame))
                    {
                        continue;
                    }
                    farthest_link[other] = std::max(farthest_link[other], neighbour.distance);
                    farthest_link[frame] = std::max(farthest_link[frame], neighbour.distance);
                    if ((frame > other ? frame - other : other - frame) <= reach)
                    {
                        near_links.push_back({other, frame, neighbour.distance});
                        near_links.push_back({frame, other, neighbour.distance});
                    }
                }
            });

    std::erase(farthest_link, unlinked);
    const float bandwidth = recurrence_rules::bandwidth(std::move(farthest_link));
    std::sort(near_links.begin(), near_links.end(),
              [](const Link& a, const Link& b)
              { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    RecurrenceMatrix band{frames, std::vector<std::vector<RecurrenceLink>>(frames)};
    for (const Link& link : near_links)
    {
        band.rows[link.row].push_back({link.column, recurrence_rules::affinity(link.distance, bandwidth)});
    }
    return band;
}

} // namespace ferrow::dsp
