/*
 * Turns palette indices into RGB, does arithmetic on them there and searches the palette for the
 * closest entry to the result. A blend passes through these steps in order: both colours are
 * checked to be palette entries, each is expanded to RGB, the channels are mixed one by one, and
 * the mixture is matched against the fixed entries. The remaining functions adapt to the
 * terminal's colour count, which callers pass in, so they keep no state and can be called in any
 * order.
 */
#include "tui/palette.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace ferrow::tui
{
namespace
{

namespace fc = finalcut;

struct Rgb
{
    int red;
    int green;
    int blue;
};

// FINAL CUT numbers the first 16 colours in VGA order (1 is blue, 4 is red); xterm's values for them.
constexpr std::array<Rgb, 16> vga_colours{{{0, 0, 0},
                                           {0, 0, 238},
                                           {0, 205, 0},
                                           {0, 205, 205},
                                           {205, 0, 0},
                                           {205, 0, 205},
                                           {205, 205, 0},
                                           {229, 229, 229},
                                           {127, 127, 127},
                                           {92, 92, 255},
                                           {0, 255, 0},
                                           {0, 255, 255},
                                           {255, 0, 0},
                                           {255, 0, 255},
                                           {255, 255, 0},
                                           {255, 255, 255}}};

constexpr std::array<int, 6> cube_levels{0, 95, 135, 175, 215, 255};
constexpr int cube_start = 16;
constexpr int grey_start = 232;
constexpr int palette_size = 256;

// Expects an index from 0 to 255; a larger one would fall through to the grey formula and give
// channels above 255.
Rgb rgb_of(int index)
{
    if (index < cube_start)
    {
        return vga_colours.at(static_cast<std::size_t>(index));
    }
    if (index < grey_start)
    {
        // The cube offset is 36 * red + 6 * green + blue, each a level from 0 to 5. Index 32 has
        // offset 16, so the levels are 0, 2 and 4, giving (0, 135, 215).
        const int cube = index - cube_start;
        return {cube_levels.at(static_cast<std::size_t>(cube / 36)),
                cube_levels.at(static_cast<std::size_t>(cube / 6 % 6)),
                cube_levels.at(static_cast<std::size_t>(cube % 6))};
    }
    // The ramp runs from 8 at index 232 to 238 at index 255.
    const int grey = 8 + 10 * (index - grey_start);
    return {grey, grey, grey};
}

// The squared distance ranks colours as the true one would, so no root is needed; its maximum, 3 *
// 255 * 255, fits an int.
int distance(const Rgb& a, const Rgb& b)
{
    const int red = a.red - b.red;
    const int green = a.green - b.green;
    const int blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

fc::FColor nearest(const Rgb& wanted)
{
    int best = cube_start;
    int best_distance = std::numeric_limits<int>::max();
    for (int index = cube_start; index < palette_size; ++index)
    {
        const int candidate = distance(rgb_of(index), wanted);
        // On a tie the lower index stays: (4, 4, 4) is equally far from 16 and 232, and gives 16.
        if (candidate < best_distance)
        {
            best = index;
            best_distance = candidate;
        }
    }
    return static_cast<fc::FColor>(best);
}

int mix(int front, int back, double opacity)
{
    // The cast truncates, so adding 0.5 rounds to the nearest value. White over black at 0.4 gives
    // 102 per channel, which then matches grey 241 (98).
    return static_cast<int>(front * opacity + back * (1.0 - opacity) + 0.5);
}

bool in_palette(fc::FColor colour)
{
    return static_cast<int>(colour) < palette_size;
}

} // namespace

fc::FColor blend(fc::FColor front, fc::FColor back, double opacity)
{
    // Must precede the RGB conversion, which has no meaningful answer for a value outside the
    // palette.
    if (!in_palette(front) || !in_palette(back))
    {
        return fc::FColor::DarkGray;
    }
    const Rgb over = rgb_of(static_cast<int>(front));
    const Rgb under = rgb_of(static_cast<int>(back));
    return nearest({mix(over.red, under.red, opacity), mix(over.green, under.green, opacity),
                    mix(over.blue, under.blue, opacity)});
}

bool has_full_palette(int colour_count)
{
    return colour_count >= palette_size;
}

fc::FColor displayable(fc::FColor blended, int colour_count)
{
    return has_full_palette(colour_count) ? blended : fc::FColor::DarkGray;
}

int terminal_colour_count()
{
    return fc::FVTerm::getFOutput()->getMaxColor();
}

fc::FColor accent_colour(const fc::FWidgetColors& theme, int colour_count)
{
    const std::array<fc::FColor, 3> plain_buttons{theme.button_active_bg, theme.button_active_focus_bg,
                                                  theme.button_inactive_bg};
    const auto steel_blue = static_cast<fc::FColor>(32); // #0087d7
    const auto royal_blue = static_cast<fc::FColor>(25); // #005faf
    const std::vector<fc::FColor> blues =
        has_full_palette(colour_count) ? std::vector<fc::FColor>{steel_blue, royal_blue}
                                       : std::vector<fc::FColor>{fc::FColor::Blue, fc::FColor::LightBlue,
                                                                 fc::FColor::Cyan, fc::FColor::Magenta};
    const auto free = std::find_if(
        blues.begin(), blues.end(),
        [&plain_buttons](fc::FColor colour)
        { return std::find(plain_buttons.begin(), plain_buttons.end(), colour) == plain_buttons.end(); });
    // Only the two-blue list can be used up by the three button colours; its first entry then
    // serves despite the clash. The four-blue list always has one left.
    return free == blues.end() ? blues.front() : *free;
}

} // namespace ferrow::tui
