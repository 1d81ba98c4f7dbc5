// The button for the screen's main action, set apart in the accent colour; while disabled its text is
// greyed and, where the terminal has the colours, the accent shows at 40 %.
#pragma once

#include "tui/final_cut.hpp"
#include "tui/palette.hpp"

#include <string_view>

namespace ferrow::tui
{

class PrimaryButton final : public finalcut::FButton
{
public:
    PrimaryButton(std::string_view label, finalcut::FWidget* parent);

    void resetColors() override;
};

} // namespace ferrow::tui
