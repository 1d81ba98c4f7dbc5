// How a table's columns share its width.
#include "tui/column_fit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

namespace ferrow::tui
{
namespace
{

using ::testing::ElementsAreArray;

// The step table of the processing screen.
const Columns steps = {{"#", 4}, {"Step", 22}, {"Status", 8}, {"Time", 9}, {"Detail", 80}};

// What the widths need beside the text: frame and scroll bar (4), a leading space and one space
// after each column.
std::size_t drawn_width(const std::vector<std::size_t>& widths)
{
    return std::accumulate(widths.begin(), widths.end(), std::size_t{0}) + 4 + 1 + widths.size();
}

TEST(ColumnFit, ColumnsShareTheTablesWidth)
{
    struct Case
    {
        const char* what;
        Columns columns;
        std::size_t table_width;
        std::vector<std::size_t> widths;
    };
    const std::vector<Case> cases = {
        {"room to spare goes to the widest column", steps, 140, {4, 22, 8, 9, 87}},
        {"exactly the room needed", steps, 133, {4, 22, 8, 9, 80}},
        {"short of room, the widest gives way", steps, 100, {4, 22, 8, 9, 47}},
        {"the widest gives way until it is no longer the widest", steps, 60, {4, 14, 8, 9, 15}},
        {"never narrower than a title", steps, 30, {1, 4, 6, 4, 6}},
        {"a title wider than its column is widened", {{"Confidence", 4}, {"Mode", 8}}, 22, {10, 5}},
        {"equally wide: the right-hand one takes the room", {{"File", 20}, {"Steps", 20}}, 60, {20, 33}},
        {"one column", {{"Warning", 120}}, 80, {74}},
        {"no columns", {}, 80, {}},
        {"no width yet", steps, 0, {1, 4, 6, 4, 6}},
    };
    for (const Case& c : cases)
    {
        const auto widths = fit_column_widths(c.columns, c.table_width);
        EXPECT_THAT(widths, ElementsAreArray(c.widths)) << c.what;
        if (!c.columns.empty() && c.widths != fit_column_widths(c.columns, 0))
        {
            EXPECT_EQ(drawn_width(widths), c.table_width) << c.what << ": fills the table exactly";
        }
    }
}

} // namespace
} // namespace ferrow::tui
