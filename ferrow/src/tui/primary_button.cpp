#include "tui/primary_button.hpp"

#include "tui/palette.hpp"
#include "tui/widgets.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace ferrow::tui
{

namespace fc = finalcut;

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
    return free == blues.end() ? blues.front() : *free;
}

PrimaryButton::PrimaryButton(std::string_view label, fc::FWidget* parent)
    : fc::FButton(to_fstring(label), parent)
{
    PrimaryButton::resetColors();
}

void PrimaryButton::resetColors()
{
    fc::FButton::resetColors();
    const auto& theme = getColorTheme();
    const int colours = terminal_colour_count();
    const fc::FColor accent = accent_colour(*theme, colours);
    setForegroundColor(fc::FColor::White);
    setFocusForegroundColor(fc::FColor::Yellow);
    setBackgroundColor(accent);
    setFocusBackgroundColor(accent);
    setInactiveForegroundColor(theme->button_inactive_fg);
    setInactiveBackgroundColor(has_full_palette(colours) ? blend(accent, theme->dialog_bg, dimmed_opacity)
                                                         : accent);
}

} // namespace ferrow::tui
