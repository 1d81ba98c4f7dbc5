// The button for the screen's main action, set apart in the accent colour; while disabled its text is
// greyed and, where the terminal has the colours, the accent shows at 40 %.
#pragma once

#include "tui/final_cut.hpp"

#include <string_view>

namespace ferrow::tui
{

// The program's accent, a clear blue: the first of a few blues (steel blue where the terminal has 256
// colours) that the theme's plain buttons do not use, enabled, focused or disabled. The toolkit's themes
// have no accent of their own; their title bars share colours with the buttons.
finalcut::FColor accent_colour(const finalcut::FWidgetColors& theme, int colour_count);

class PrimaryButton final : public finalcut::FButton
{
public:
    PrimaryButton(std::string_view label, finalcut::FWidget* parent);

    void resetColors() override;
};

} // namespace ferrow::tui
