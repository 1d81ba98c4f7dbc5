#include "tui/widgets.hpp"

#include "tui/palette.hpp"

#include <algorithm>

namespace ferrow::tui
{

namespace fc = finalcut;

void Rule::set_width(std::size_t width)
{
    setText(fc::FString(width, fc::UniChar::BoxDrawingsHorizontal));
    setSize(fc::FSize{std::max<std::size_t>(width, 1), 1});
}

Table::Table(fc::FWidget* parent, const std::vector<std::pair<std::string_view, int>>& columns)
    : fc::FListView(parent)
{
    for (const auto& [title, width] : columns)
    {
        addColumn(to_fstring(title), width);
    }
    hideSortIndicator(true);
}

void Table::set_rows(const std::vector<Row>& rows)
{
    clear_rows();
    for (const Row& row : rows)
    {
        add_row(row);
    }
}

std::size_t Table::add_row(const Row& row)
{
    fc::FStringList cells;
    for (const std::string& cell : row)
    {
        cells.push_back(fc::FString(cell));
    }
    const auto item = insert(cells);
    items_.push_back(static_cast<fc::FListViewItem*>(*item));
    if (isShown())
    {
        redraw();
    }
    return items_.size() - 1;
}

void Table::set_row(std::size_t index, const Row& row)
{
    fc::FListViewItem* item = items_.at(index);
    for (std::size_t column = 0; column < row.size(); ++column)
    {
        item->setText(static_cast<int>(column) + 1, fc::FString(row[column]));
    }
    if (isShown())
    {
        redraw();
    }
}

std::vector<Row> Table::rows() const
{
    std::vector<Row> rows;
    for (const fc::FListViewItem* item : items_)
    {
        Row row;
        for (std::size_t column = 1; column <= item->getColumnCount(); ++column)
        {
            row.push_back(item->getText(static_cast<int>(column)).toString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::size_t> Table::current_index()
{
    const auto found = std::find(items_.begin(), items_.end(), getCurrentItem());
    if (found == items_.end())
    {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - items_.begin());
}

void Table::clear_rows()
{
    clear();
    items_.clear();
    if (isShown())
    {
        redraw();
    }
}

void Log::add_line(const std::string& line)
{
    append(fc::FString(line.empty() ? std::string(" ") : line));
    scrollToEnd();
    if (isShown())
    {
        redraw();
    }
}

void Log::add_lines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
    {
        add_line(line);
    }
}

void Log::drawBorder()
{
    setColor(accent_colour(*getColorTheme(), terminal_colour_count()), getBackgroundColor());
    fc::drawListBorder(this, fc::FRect{fc::FPoint{1, 1}, getSize()});
    setColor();
}

std::vector<std::string> Log::lines() const
{
    std::vector<std::string> lines;
    for (const fc::FString& line : getText().split("\n"))
    {
        lines.push_back(line.trim().toString());
    }
    while (!lines.empty() && lines.back().empty())
    {
        lines.pop_back();
    }
    return lines;
}

TabbedTables::TabbedTables(fc::FWidget* parent, const std::vector<Tab>& tabs) : fc::FWidget(parent)
{
    // Sized only by layout(): FINAL CUT's tables loop forever sizing their scroll bars inside a
    // parent that has no size yet.
    for (std::size_t index = 0; index < tabs.size(); ++index)
    {
        auto button = std::make_unique<fc::FButton>(to_fstring(tabs[index].title), this);
        button->setFlat();
        button->addCallback("clicked", [this, index] { select(index); });
        buttons_.push_back(std::move(button));
        auto table = std::make_unique<Table>(this, tabs[index].columns);
        table->unsetFocusable();
        if (index != 0)
        {
            table->hide();
        }
        tables_.push_back(std::move(table));
    }
}

void TabbedTables::layout(std::size_t width, std::size_t height)
{
    int x = 1;
    for (auto& button : buttons_)
    {
        const std::size_t button_width = button->getText().getLength() + 4;
        button->setGeometry(fc::FPoint{x, 1}, fc::FSize{button_width, 1});
        x += static_cast<int>(button_width) + 1;
    }
    for (auto& table : tables_)
    {
        table->setGeometry(fc::FPoint{1, 2}, fc::FSize{width, std::max<std::size_t>(height, 4) - 1});
    }
}

void TabbedTables::select(std::size_t index)
{
    selected_ = index;
    for (std::size_t i = 0; i < tables_.size(); ++i)
    {
        i == selected_ ? tables_[i]->show() : tables_[i]->hide();
    }
    if (isShown())
    {
        redraw();
    }
}

void apply_theme(fc::FWidget& root)
{
    root.resetColors();
    for (fc::FObject* child : root.getChildren())
    {
        if (auto* widget = dynamic_cast<fc::FWidget*>(child))
        {
            apply_theme(*widget);
        }
    }
}

} // namespace ferrow::tui
