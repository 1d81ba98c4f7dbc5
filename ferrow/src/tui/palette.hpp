// Colour arithmetic over FINAL CUT's 256-colour palette. Terminals know no transparency, so a widget
// "at 40 % opacity" is drawn in the palette entry nearest to its colour mixed 40 : 60 with the
// background behind it.
#pragma once

#include "tui/final_cut.hpp"

namespace ferrow::tui
{

// How strongly the muted text (placeholders) and dimmed fields (switched-off options) still show.
inline constexpr double muted_opacity = 0.6;
inline constexpr double dimmed_opacity = 0.4;

// `front` laid over `back` at `opacity` (0: only `back`, 1: only `front`), as the nearest entry of
// the 240 fixed colours (16-255); the first 16 are left out because terminals redefine them. Either
// colour being the terminal's own default, whose value is unknown, gives dark grey.
finalcut::FColor blend(finalcut::FColor front, finalcut::FColor back, double opacity);

// Whether a terminal with `colour_count` colours has the whole palette, mixed colours included.
bool has_full_palette(int colour_count);

// What a terminal with `colour_count` colours can show of `blended`: itself on a 256-colour terminal,
// dark grey on a smaller one.
finalcut::FColor displayable(finalcut::FColor blended, int colour_count);

// The program's accent, a clear blue: the first of a few blues (steel blue where the terminal has 256
// colours) that the theme's plain buttons do not use, enabled, focused or disabled. The toolkit's themes
// have no accent of their own; their title bars share colours with the buttons.
finalcut::FColor accent_colour(const finalcut::FWidgetColors& theme, int colour_count);

// How many colours the terminal in use shows.
int terminal_colour_count();

} // namespace ferrow::tui
