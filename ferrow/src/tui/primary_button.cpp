/*
 * Colours a toolkit button from the theme's accent, working every colour out afresh at each reset
 * from the current theme and the number of colours the terminal offers.
 */
#include "tui/primary_button.hpp"

#include "tui/palette.hpp"
#include "tui/widgets.hpp"

namespace ferrow::tui
{

namespace fc = finalcut;

PrimaryButton::PrimaryButton(std::string_view label, fc::FWidget* parent)
    : fc::FButton(to_fstring(label), parent)
{
    PrimaryButton::resetColors();
}

void PrimaryButton::resetColors()
{
    // The toolkit's defaults go in first; the other way round they would overwrite the colours set
    // below.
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
