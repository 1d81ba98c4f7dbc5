// Mixing palette colours, as the muted and dimmed widgets are drawn.
#include "tui/palette.hpp"
#include "tui/primary_button.hpp"

#include <gtest/gtest.h>

namespace ferrow::tui
{
namespace
{

using finalcut::FColor;

// Expected values are palette numbers, compared as int so that a failure prints them. Apart from
// the default colour's, they are all 16 or above, where the 256-colour palette has fixed RGB
// values.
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
    // In the 30 % case the white keeps 70 %: 0.7 * 255 is about 178, and grey 249 is 8 + 10 * 17 =
    // 178. The default colour has no RGB value to mix, so DarkGray is expected.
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

// Colour 241 exists only in the 256-colour palette, so it passes unchanged there and must be
// replaced at 16 and 8.
TEST(Palette, SmallTerminalsShowDarkGreyInsteadOfAMix)
{
    EXPECT_EQ(displayable(static_cast<FColor>(241), 256), static_cast<FColor>(241));
    EXPECT_EQ(displayable(static_cast<FColor>(241), 16), FColor::DarkGray);
    EXPECT_EQ(displayable(static_cast<FColor>(241), 8), FColor::DarkGray);
}

// A theme whose plain buttons use the given colours.
struct ButtonTheme final : finalcut::FWidgetColors
{
    // Sets only the three backgrounds that the cases vary.
    ButtonTheme(FColor active, FColor focus, FColor inactive)
    {
        button_active_bg = active;
        button_active_focus_bg = focus;
        button_inactive_bg = inactive;
    }
    // Empty so that the constructor's colours stay in place.
    void setColorTheme() override {}
};

TEST(Palette, AccentIsABlueNoPlainButtonUses)
{
    struct Case
    {
        const char* name;
        ButtonTheme theme;
        int colour_count;
        FColor expected;
    };
    const auto steel_blue = static_cast<FColor>(32);
    // The first choice is 32 with 256 colours and Blue with fewer; a clash moves it to 25 or
    // LightBlue. The last case clashes only through the focused background, so that one counts
    // too.
    const Case cases[] = {
        {"256 colours", {FColor::DarkGray, FColor::Blue, FColor::LightGray}, 256, steel_blue},
        {"256 colours, steel blue taken",
         {steel_blue, FColor::Blue, FColor::LightGray},
         256,
         static_cast<FColor>(25)},
        {"16 colours", {FColor::LightGray, FColor::Cyan, FColor::LightGray}, 16, FColor::Blue},
        {"16 colours, blue taken", {FColor::Blue, FColor::Cyan, FColor::Blue}, 16, FColor::LightBlue},
        {"8 colours, blue focused", {FColor::Cyan, FColor::Blue, FColor::LightGray}, 8, FColor::LightBlue},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(accent_colour(c.theme, c.colour_count), c.expected) << c.name;
    }
}

} // namespace
} // namespace ferrow::tui
