// Framed tables and panels for the console, laid out as lines of styled spans.
#pragma once

#include "console/console.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::console
{

// Terminal columns a text takes: one per code point.
std::size_t display_width(std::string_view text);

enum class Align
{
    left,
    right,
};

struct Column
{
    std::string header;
    Align align = Align::left;
    Style style = Style::plain; // of the column's cells
    std::size_t min_width = 0;
};

struct Table
{
    std::string title; // centred above the frame
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows; // one cell per column
};

using Line = std::vector<Span>;

std::vector<Line> table_lines(const Table& table);

// A frame around the lines with the title in its top border.
std::vector<Line> panel_lines(std::string_view title, const std::vector<std::string>& lines);

// The lines to the output sink.
void print_lines(const std::vector<Line>& lines);

} // namespace ferrow::console
