/*
 * Lays out tables and panels as lines of styled spans, which `print_lines` then hands to the
 * console. For a table, the column widths are measured first over headers and cells, and every
 * rule and row is built from those same widths so that the bars line up. All widths count code
 * points rather than bytes, because frame pieces and text may be multi-byte UTF-8.
 */
#include "console/console_layout.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ferrow::console
{
namespace
{

// Frame pieces such as "━" take several bytes, so the string constructor that repeats one char
// cannot be used.
std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        text += piece;
    }
    return text;
}

std::string padded(std::string_view text, std::size_t width, Align align)
{
    // The `min` keeps the unsigned subtraction from wrapping; text wider than `width` comes back
    // unpadded and uncut.
    const std::string fill(width - std::min(width, display_width(text)), ' ');
    return align == Align::left ? std::string(text) + fill : fill + std::string(text);
}

std::vector<std::size_t> column_widths(const Table& table)
{
    std::vector<std::size_t> widths;
    for (const Column& column : table.columns)
    {
        widths.push_back(std::max(column.min_width, display_width(column.header)));
    }
    for (const auto& row : table.rows)
    {
        // Cells beyond the last column are ignored, and a short row leaves the remaining widths
        // alone.
        for (std::size_t i = 0; i < widths.size() && i < row.size(); ++i)
        {
            widths[i] = std::max(widths[i], display_width(row[i]));
        }
    }
    return widths;
}

// A horizontal rule such as "┏━━━━┳━━━━━━┓".
Line rule(const std::vector<std::size_t>& widths, std::string_view left, std::string_view fill,
          std::string_view join, std::string_view right)
{
    std::string text(left);
    for (std::size_t i = 0; i < widths.size(); ++i)
    {
        // Two more than the cell width, for the space on each side in `row_line`: a width of 4
        // gives 6 fill pieces. The last column ends with `right` instead of `join`.
        text += repeated(fill, widths[i] + 2);
        text += i + 1 < widths.size() ? join : right;
    }
    return {{text}};
}

Line row_line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
              const std::vector<Column>& columns, std::string_view bar, bool header)
{
    Line line{{std::string(bar)}};
    for (std::size_t i = 0; i < widths.size(); ++i)
    {
        // A row shorter than the column list gets blank cells, so the frame stays closed.
        const std::string cell = i < cells.size() ? cells[i] : std::string();
        line.push_back({" "});
        line.push_back({padded(cell, widths[i], columns[i].align), header ? Style::bold : columns[i].style});
        line.push_back({fmt::format(" {}", bar)});
    }
    return line;
}

} // namespace

std::size_t display_width(std::string_view text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes long,
    // counts as 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(),
                      [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U; }));
}

std::vector<Line> table_lines(const Table& table)
{
    const std::vector<std::size_t> widths = column_widths(table);
    // Starts at 1 for the left bar; each column then adds its width, two spaces and a bar. Widths
    // 4 and 6 give 1 + 7 + 9 = 17, and a title of 5 is indented by (17 - 5) / 2 = 6. A title wider
    // than the table gets no indent.
    std::size_t total = 1;
    for (const std::size_t width : widths)
    {
        total += width + 3;
    }
    std::vector<std::string> headers;
    for (const Column& column : table.columns)
    {
        headers.push_back(column.header);
    }
    const std::size_t title_width = display_width(table.title);
    std::vector<Line> lines{
        {{std::string(total > title_width ? (total - title_width) / 2 : 0, ' ') + table.title,
          Style::italic}},
        rule(widths, "┏", "━", "┳", "┓"),
        row_line(headers, widths, table.columns, "┃", true),
        rule(widths, "┡", "━", "╇", "┩")};
    for (const auto& row : table.rows)
    {
        lines.push_back(row_line(row, widths, table.columns, "│", false));
    }
    lines.push_back(rule(widths, "└", "─", "┴", "┘"));
    return lines;
}

std::vector<Line> panel_lines(std::string_view title, const std::vector<std::string>& lines)
{
    // The inner width lies between the two corners. Adding 4 to the title leaves room for a space
    // and at least one dash on each side; text lines need only their two spaces.
    std::size_t inner = display_width(title) + 4;
    for (const std::string& line : lines)
    {
        inner = std::max(inner, display_width(line) + 2);
    }
    // The dashes left over are split around the title, the odd one going to the right: an inner
    // width of 23 and a title of 12 leave 9, so 4 before and 5 after.
    const std::size_t before = (inner - display_width(title) - 2) / 2;
    const std::size_t after = inner - display_width(title) - 2 - before;
    std::vector<Line> framed{{{"╭" + repeated("─", before) + " "},
                              {std::string(title), Style::bold},
                              {fmt::format(" {}╮", repeated("─", after))}}};
    for (const std::string& line : lines)
    {
        framed.push_back({{"│ " + padded(line, inner - 2, Align::left) + " │"}});
    }
    framed.push_back({{"╰" + repeated("─", inner) + "╯"}});
    return framed;
}

void print_lines(const std::vector<Line>& lines)
{
    for (const Line& line : lines)
    {
        print_line(line);
    }
}

} // namespace ferrow::console
