#include "dsp/filters.hpp"
#include "dsp/rms.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ferrow::dsp
{
namespace
{
TEST(FrameRms, CentredFramesCountPaddingAsSilence)
{
    const std::vector<float> ones(2048, 1.0f);
    const auto rms = frame_rms(ones);
    ASSERT_EQ(rms.size(), 5u);
    EXPECT_FLOAT_EQ(rms[0], std::sqrt(0.5f)); // half the first frame lies before the signal
    EXPECT_FLOAT_EQ(rms[2], 1.0f);
    EXPECT_FLOAT_EQ(rms[4], std::sqrt(0.5f));
    EXPECT_TRUE(frame_rms({}).empty());
    EXPECT_EQ(frame_rms(std::vector<float>{2.0f, 2.0f}, 2, 1),
              (std::vector<float>{std::sqrt(2.0f), 2.0f, std::sqrt(2.0f)}));
}

TEST(PreEmphasis, DifferenceWithSteadyStart)
{
    std::vector<float> x{1.0f, 2.0f, 0.0f};
    pre_emphasis(x, 0.5f);
    EXPECT_EQ(x, (std::vector<float>{0.5f, 1.5f, -1.0f}));
    std::vector<float> y{1.0f, 2.0f, 0.0f};
    pre_emphasis(y, -0.97f);
    EXPECT_EQ(y, (std::vector<float>{1.97f, 2.97f, 1.94f}));
    std::vector<float> none;
    pre_emphasis(none, 0.97f);
    EXPECT_TRUE(none.empty());
}

TEST(MedianFilter, MirroredEdgesAndOddWidths)
{
    const std::vector<float> x{5, 1, 9, 2, 8};
    // Edges mirror with the end sample repeated: [1 5 | 5 1 9 2 8 | 8 2].
    EXPECT_EQ(median_filter(x, 5), (std::vector<float>{5, 5, 5, 8, 8}));
    EXPECT_EQ(median_filter(x, 1), x);
    EXPECT_EQ(median_filter(std::vector<float>{3}, 5), std::vector<float>{3});
    EXPECT_THROW(median_filter(x, 4), std::invalid_argument);
}

} // namespace
} // namespace ferrow::dsp
