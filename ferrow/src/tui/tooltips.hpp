// The help texts of the main screen's widgets, shown in the help bar while a widget has focus.
#pragma once

#include <array>
#include <string_view>

namespace ferrow::tui
{

struct Tooltip
{
    std::string_view widget; // the widget's identifier, e.g. "source-dir"
    std::string_view text;
};

extern const std::array<Tooltip, 26> TOOLTIPS;

// The tooltip of `widget`; empty when it has none.
std::string_view tooltip_for(std::string_view widget);

} // namespace ferrow::tui
