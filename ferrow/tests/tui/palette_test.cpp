// Mixing palette colours, as the muted and dimmed widgets are drawn.
#include "tui/palette.hpp"

#include <gtest/gtest.h>

namespace ferrow::tui
{
namespace
{

using finalcut::FColor;

TEST(Palette, BlendPicksTheNearestFixedColourOfTheMix)
{
    struct Case
    {
        const char* name;
        FColor front;
        FColor back;
        double opacity;
        int expected;
    };
    const Case cases[] = {
        {"fully opaque keeps the front", static_cast<FColor>(202), FColor::Black, 1.0, 202},
        {"fully transparent shows the back", FColor::White, static_cast<FColor>(24), 0.0, 24},
        // (205, 0, 0) is nearest to (215, 0, 0): a mix-up with the terminal's own order would give blue.
        {"the first colours are in VGA order", FColor::Red, FColor::Red, 0.5, 160},
        {"VGA blue", FColor::Blue, FColor::Blue, 0.5, 21},
        // 40 % of white over black is (102, 102, 102); the greys offer 98.
        {"white at 40 % over black", FColor::White, FColor::Black, 0.4, 241},
        {"black at 30 % over white", FColor::Black, FColor::White, 0.3, 249},
        {"a grey over itself", static_cast<FColor>(244), static_cast<FColor>(244), 0.4, 244},
        {"the terminal's default colour", FColor::Default, FColor::Black, 0.4,
         static_cast<int>(FColor::DarkGray)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(static_cast<int>(blend(c.front, c.back, c.opacity)), c.expected) << c.name;
    }
}

TEST(Palette, SmallTerminalsShowDarkGreyInsteadOfAMix)
{
    EXPECT_EQ(displayable(static_cast<FColor>(241), 256), static_cast<FColor>(241));
    EXPECT_EQ(displayable(static_cast<FColor>(241), 16), FColor::DarkGray);
    EXPECT_EQ(displayable(static_cast<FColor>(241), 8), FColor::DarkGray);
}

} // namespace
} // namespace ferrow::tui
