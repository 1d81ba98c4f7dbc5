// The small pieces FINAL CUT lacks: a horizontal rule, a table filled from rows of text, a log that
// follows its last line, and tabs over a set of tables.
#pragma once

#include "tui/table_rows.hpp"

#include "tui/final_cut.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

inline finalcut::FString to_fstring(std::string_view text)
{
    return finalcut::FString(std::string(text));
}

// A line across the given width.
class Rule final : public finalcut::FLabel
{
public:
    explicit Rule(finalcut::FWidget* parent) : finalcut::FLabel(parent) {}
    void set_width(std::size_t width);
};

// A table whose columns are set once and whose rows are replaced whole or cell by cell.
class Table final : public finalcut::FListView
{
public:
    Table(finalcut::FWidget* parent, const std::vector<std::pair<std::string_view, int>>& columns);
    void set_rows(const std::vector<Row>& rows);
    // Appends one row; returns its index for set_row.
    std::size_t add_row(const Row& row);
    void set_row(std::size_t index, const Row& row);
    std::vector<Row> rows() const; // for the tests
    void clear_rows();
    // The row under the cursor; none in an empty table.
    std::optional<std::size_t> current_index();

private:
    std::vector<finalcut::FListViewItem*> items_;
};

// A scrolling text that shows its newest line, framed in the accent colour.
class Log final : public finalcut::FTextView
{
public:
    explicit Log(finalcut::FWidget* parent) : finalcut::FTextView(parent) {}
    void add_line(const std::string& line);
    void add_lines(const std::vector<std::string>& lines);
    std::vector<std::string> lines() const; // for the tests

private:
    // The toolkit draws the frame through this hook, in the text's colours.
    void drawBorder() override;
};

// A row of tab buttons above tables that share one place; the first tab is shown at start.
class TabbedTables final : public finalcut::FWidget
{
public:
    struct Tab
    {
        std::string_view title;
        std::vector<std::pair<std::string_view, int>> columns;
    };

    TabbedTables(finalcut::FWidget* parent, const std::vector<Tab>& tabs);
    void layout(std::size_t width, std::size_t height);
    Table& table(std::size_t index) { return *tables_.at(index); }
    void select(std::size_t index);

private:
    std::vector<std::unique_ptr<finalcut::FButton>> buttons_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::size_t selected_ = 0;
};

// Every widget below `root` takes its colours from the current theme again, then all is drawn anew.
void apply_theme(finalcut::FWidget& root);

} // namespace ferrow::tui
