#include "tui/column_fit.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

namespace ferrow::tui
{
namespace
{

// The frame, the vertical scroll bar and the space the toolkit keeps free before it adds a
// horizontal scroll bar, plus one space before the first column and after each one.
std::size_t room_for_text(std::size_t table_width, std::size_t column_count)
{
    constexpr std::size_t frame_and_scroll_bar = 4;
    const std::size_t overhead = frame_and_scroll_bar + 1 + column_count;
    return table_width > overhead ? table_width - overhead : 0;
}

// The right-hand columns hold the longest texts: of equally wide columns the last one grows and
// the first one gives way.
std::size_t widest(const std::vector<std::size_t>& widths)
{
    const auto last = std::max_element(widths.rbegin(), widths.rend());
    return widths.size() - 1 - static_cast<std::size_t>(last - widths.rbegin());
}

std::optional<std::size_t> widest_that_can_give_way(const std::vector<std::size_t>& widths,
                                                    const std::vector<std::size_t>& minimums)
{
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < widths.size(); ++i)
    {
        if (widths[i] > minimums[i] && (!found || widths[i] > widths[*found]))
        {
            found = i;
        }
    }
    return found;
}

} // namespace

std::vector<std::size_t> fit_column_widths(const Columns& columns, std::size_t table_width)
{
    if (columns.empty())
    {
        return {};
    }
    std::vector<std::size_t> minimums;
    std::vector<std::size_t> widths;
    for (const Column& column : columns)
    {
        minimums.push_back(column.title.size());
        widths.push_back(std::max(column.width, column.title.size()));
    }
    const std::size_t room = room_for_text(table_width, columns.size());
    std::size_t total = std::accumulate(widths.begin(), widths.end(), std::size_t{0});
    if (total < room)
    {
        widths[widest(widths)] += room - total;
        return widths;
    }
    for (; total > room; --total)
    {
        const auto index = widest_that_can_give_way(widths, minimums);
        if (!index)
        {
            break;
        }
        --widths[*index];
    }
    return widths;
}

} // namespace ferrow::tui
