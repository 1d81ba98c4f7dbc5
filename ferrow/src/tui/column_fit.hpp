// How wide each column of a table is drawn, so that a table shows all its columns in the width it
// has instead of scrolling sideways.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

struct Column
{
    std::string_view title;
    std::size_t width; // the width it is drawn at when the room allows
};

using Columns = std::vector<Column>;

// The widths of `columns` in a framed table `table_width` cells wide. The widest column takes any
// room left over and, when the room is short, the widest column gives way first, one cell at a
// time, but no column becomes narrower than its title. A table too narrow even for the titles gets
// the titles' widths (and scrolls).
std::vector<std::size_t> fit_column_widths(const Columns& columns, std::size_t table_width);

} // namespace ferrow::tui
