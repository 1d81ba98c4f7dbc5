#include "tui/widgets.hpp"

#include "tui/palette.hpp"

#include <algorithm>

namespace ferrow::tui
{

namespace fc = finalcut;

void Rule::set_width(std::size_t width)
{
    setText(fc::FString(width, fc::UniChar::BoxDrawingsHorizontal));
    // A width of 0 still gives a label one cell wide.
    setSize(fc::FSize{std::max<std::size_t>(width, 1), 1});
}

Heading::Heading(std::string_view heading, fc::FWidget* parent)
    : fc::FWidget(parent), heading_(to_fstring(heading))
{
    resetColors();
}

void Heading::resetColors()
{
    const auto& theme = getColorTheme();
    setForegroundColor(theme->label_emphasis_fg);
    setBackgroundColor(theme->label_bg);
    fc::FWidget::resetColors();
}

void Heading::draw()
{
    setColor();
    print() << fc::FPoint{1, 1};
    setBold();
    print(heading_);
    unsetBold();
}

void Log::add_line(const std::string& line)
{
    // An empty line goes in as a single space; `lines` trims it back to empty.
    append(fc::FString(line.empty() ? std::string(" ") : line));
    scrollToEnd();
    // Before the log is on screen the text is only stored, and the first drawing shows it.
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
    // Only the frame gets the accent colour; the plain `setColor` afterwards restores the widget's
    // own colours for the text.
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
    // Drops empty lines at the end only; those between other lines stay.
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
        // The index is captured by value, since the loop variable is gone when a click arrives.
        button->addCallback("clicked", [this, index] { select(index); });
        buttons_.push_back(std::move(button));
        auto table = std::make_unique<Table>(this, tabs[index].columns);
        if (index != 0)
        {
            table->hide();
        }
        tables_.push_back(std::move(table));
    }
}

// Must run before the tables are usable, as the constructor gives them no size. Buttons sit in row
// 1, each four cells wider than its title with one cell between: a five-letter title at x = 1 is 9
// wide, so the next button starts at 11.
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
        // The tables start below the buttons and get one row less: height 20 gives 19, and
        // anything under 4 gives 3.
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

void TabbedTables::draw()
{
    // The row of the tabs is this widget's own: the log drew there before the results took its place.
    setColor();
    print() << fc::FPoint{1, 1} << fc::FString(getWidth(), L' ');
}

void apply_theme(fc::FWidget& root)
{
    root.resetColors();
    // Children may be plain objects that have no colours, so only those that are widgets are
    // visited.
    for (fc::FObject* child : root.getChildren())
    {
        if (auto* widget = dynamic_cast<fc::FWidget*>(child))
        {
            apply_theme(*widget);
        }
    }
}

} // namespace ferrow::tui
