// The small pieces FINAL CUT lacks: a horizontal rule, a bold heading, a log that follows its last line, and
// tabs over a set of tables.
#pragma once

#include "tui/table.hpp"

#include "tui/final_cut.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

// A line across the given width.
class Rule final : public finalcut::FLabel
{
public:
    explicit Rule(finalcut::FWidget* parent) : finalcut::FLabel(parent) {}
    void set_width(std::size_t width);
};

// A heading in bold and the theme's emphasis colour; the toolkit's labels only change colour.
class Heading final : public finalcut::FWidget
{
public:
    Heading(std::string_view heading, finalcut::FWidget* parent);
    void resetColors() override;

private:
    void draw() override;

    finalcut::FString heading_;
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
        Columns columns;
    };

    TabbedTables(finalcut::FWidget* parent, const std::vector<Tab>& tabs);
    void layout(std::size_t width, std::size_t height);
    Table& table(std::size_t index) { return *tables_.at(index); }
    void select(std::size_t index);

private:
    void draw() override;

    std::vector<std::unique_ptr<finalcut::FButton>> buttons_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::size_t selected_ = 0;
};

// Every widget below `root` takes its colours from the current theme again, then all is drawn anew.
void apply_theme(finalcut::FWidget& root);

} // namespace ferrow::tui
