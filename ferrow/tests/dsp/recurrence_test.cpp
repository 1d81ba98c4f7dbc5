/*
 * Checks the recurrence matrix, which links each frame to similar frames elsewhere in the song
 * with an affinity from 0 to 1. A feature curve that plays twice gives every frame of the first
 * half a known partner 20 frames later. The tests then look at the structure of the rows, at the
 * strongest links and at the accepted parameters.
 */
#include "dsp/recurrence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ferrow::dsp
{
namespace
{
// Returns 0 for a pair without a link. Stored affinities are above 0, so a missing reverse link
// cannot pass the symmetry check.
float affinity(const RecurrenceMatrix& matrix, std::size_t i, std::size_t j)
{
    const auto& row = matrix.rows[i];
    const auto link =
        std::find_if(row.begin(), row.end(), [&](const RecurrenceLink& l) { return l.column == j; });
    return link == row.end() ? 0.0f : link->affinity;
}

// A section that repeats: frames 0..19 and 20..39 follow the same slow curve, with a small offset.
FrameMatrix repeating_features()
{
    FrameMatrix features(40, 2);
    for (std::size_t t = 0; t < 40; ++t)
    {
        const double phase = static_cast<double>(t % 20) / 20.0 * 6.283;
        // The offset keeps a repeat close but not identical: it lies 0.01 away, while neighbouring
        // points of the curve are about 0.31 apart.
        features.values[2 * t] = static_cast<float>(std::cos(phase) + (t >= 20 ? 0.01 : 0.0));
        features.values[2 * t + 1] = static_cast<float>(std::sin(phase));
    }
    return features;
}

TEST(Recurrence, LinksRepeatsSymmetricallyOutsideTheWidth)
{
    const auto matrix = recurrence_affinity(repeating_features(), {.width = 3, .k = {}});
    ASSERT_EQ(matrix.size, 40u);
    for (std::size_t i = 0; i < 40; ++i)
    {
        for (const auto& link : matrix.rows[i])
        {
            // Subtracts the smaller index from the larger, because an unsigned difference would
            // otherwise wrap.
            EXPECT_GE(i > link.column ? i - link.column : link.column - i, 3u);
            EXPECT_GT(link.affinity, 0.0f);
            EXPECT_LE(link.affinity, 1.0f);
            EXPECT_FLOAT_EQ(affinity(matrix, link.column, i), link.affinity);
        }
        EXPECT_TRUE(std::is_sorted(matrix.rows[i].begin(), matrix.rows[i].end(),
                                   [](const RecurrenceLink& a, const RecurrenceLink& b)
                                   { return a.column < b.column; }));
    }
    // The repeat of a frame is its nearest neighbour, so the strongest link it has.
    for (const std::size_t i : {0u, 7u, 19u})
    {
        const auto& row = matrix.rows[i];
        const auto best = std::max_element(
            row.begin(), row.end(), [](const auto& a, const auto& b) { return a.affinity < b.affinity; });
        // Guards the dereference below: a row without links would give the end iterator.
        ASSERT_NE(best, row.end());
        EXPECT_EQ(best->column, i + 20);
    }
}

TEST(Recurrence, NeighbourCountAndLimits)
{
    const auto features = repeating_features();
    const auto sparse = recurrence_affinity(features, {.width = 3, .k = 1});
    for (const auto& row : sparse.rows)
    {
        EXPECT_LE(row.size(), 1u);
    }
    // The four frames are left as constructed and must count as identical. Their distances are
    // zero, and the affinity still has to be 1.
    FrameMatrix same(4, 1);
    const auto identical = recurrence_affinity(same, {.width = 1, .k = {}});
    EXPECT_FLOAT_EQ(affinity(identical, 0, 1), 1.0f);
    EXPECT_THROW(recurrence_affinity(features, {.width = 0, .k = {}}), std::invalid_argument);
    // The width 41 is one more than the number of frames.
    EXPECT_THROW(recurrence_affinity(features, {.width = 41, .k = {}}), std::invalid_argument);
}

} // namespace
} // namespace ferrow::dsp
