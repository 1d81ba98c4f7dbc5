#include "tui/table.hpp"

#include <algorithm>

namespace ferrow::tui
{

namespace fc = finalcut;

namespace
{

// FINAL CUT's list view chooses a row ("clicked") only on Enter or a double click; a musician
// expects one click on a row to choose it, as the tables' help lines say.
class ClickableListView final : public fc::FListView
{
public:
    using fc::FListView::FListView;

    void onMouseUp(fc::FMouseEvent* event) override
    {
        const bool released_on_a_row =
            event->getButton() == fc::MouseButton::Left && on_a_row(event->getPos());
        fc::FListView::onMouseUp(event);
        if (released_on_a_row)
        {
            emitCallback("clicked");
        }
    }

private:
    // Rows start below the header, which is drawn in the top frame line; the frame is one cell wide.
    bool on_a_row(const fc::FPoint& point) const
    {
        constexpr int first_row = 2;
        const int last_row =
            std::min(static_cast<int>(getHeight()) - 1, first_row + static_cast<int>(getCount()) - 1);
        return point.getX() >= 2 && point.getX() < static_cast<int>(getWidth()) &&
               point.getY() >= first_row && point.getY() <= last_row;
    }
};

} // namespace

Table::Table(fc::FWidget* parent, Columns columns, Cursor cursor)
    : fc::FWidget(parent), columns_(std::move(columns)), cursor_(cursor)
{
    if (cursor_ == Cursor::none)
    {
        unsetFocusable();
    }
    widths_ = fit_column_widths(columns_, 0);
    view_ = make_view(widths_);
    resetColors();
}

void Table::adjustSize()
{
    fc::FWidget::adjustSize();
    fit_to_width();
}

void Table::fit_to_width()
{
    // The toolkit resizes every widget while the screen is still being built; a list view given
    // less than its frame loops (almost) forever placing its scroll bars.
    constexpr std::size_t smallest_side = 3;
    if (getWidth() < smallest_side || getHeight() < smallest_side)
    {
        return;
    }
    const auto widths = fit_column_widths(columns_, getWidth());
    if (widths == widths_)
    {
        view_->setGeometry(fc::FPoint{1, 1}, getSize());
        return;
    }
    replace_view(widths);
}

void Table::replace_view(const std::vector<std::size_t>& widths)
{
    const auto current = current_index();
    const bool focused = view_->hasFocus();
    auto view = make_view(widths);
    // Sized before the rows go in: the list view decides on a sideways scroll bar while inserting.
    view->setGeometry(fc::FPoint{1, 1}, getSize());
    std::swap(view_, view);
    widths_ = widths;
    items_.clear();
    for (const Row& row : rows_)
    {
        insert_item(row);
    }
    if (current)
    {
        move_cursor_to(*current);
    }
    if (focused)
    {
        view_->setFocus();
    }
    if (isShown())
    {
        view_->show();
    }
}

std::unique_ptr<fc::FListView> Table::make_view(const std::vector<std::size_t>& widths)
{
    std::unique_ptr<fc::FListView> view = std::make_unique<ClickableListView>(this);
    for (std::size_t column = 0; column < columns_.size(); ++column)
    {
        view->addColumn(to_fstring(columns_[column].title), static_cast<int>(widths[column]));
    }
    view->hideSortIndicator(true);
    if (cursor_ == Cursor::none)
    {
        view->unsetFocusable();
    }
    view->addCallback("clicked",
                      [this]
                      {
                          const auto index = current_index();
                          if (chosen_ && index)
                          {
                              chosen_(*index);
                          }
                      });
    return view;
}

void Table::insert_item(const Row& row)
{
    fc::FStringList cells;
    for (const std::string& cell : row)
    {
        cells.push_back(fc::FString(cell));
    }
    items_.push_back(static_cast<fc::FListViewItem*>(*view_->insert(cells)));
}

void Table::move_cursor_to(std::size_t index)
{
    // The list view has no call that places its cursor; it follows the arrow keys.
    for (std::size_t step = 0; step < index; ++step)
    {
        fc::FKeyEvent down{fc::Event::KeyPress, fc::FKey::Down};
        view_->onKeyPress(&down);
    }
}

void Table::resetColors()
{
    const auto& theme = getColorTheme();
    setForegroundColor(theme->dialog_fg);
    setBackgroundColor(theme->dialog_bg);
    fc::FWidget::resetColors();
}

void Table::show()
{
    fc::FWidget::show();
    view_->show();
}

void Table::hide()
{
    view_->hide();
    fc::FWidget::hide();
}

void Table::onFocusIn(fc::FFocusEvent* event)
{
    // Tab reaches this table, not its list view inside; the cursor lives there.
    view_->setFocus();
    event->accept();
    redraw_if_shown();
}

void Table::onKeyPress(fc::FKeyEvent* event)
{
    // Keys the list view leaves come here. The toolkit moves the focus only among the list view's
    // siblings, and it has none: Tab and Shift+Tab go on from the table itself.
    const fc::FKey key = event->key();
    if (fc::isFocusNextKey(key) && focusNextChild())
    {
        event->accept();
    }
    else if (fc::isFocusPrevKey(key) && focusPrevChild())
    {
        event->accept();
    }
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
    rows_.push_back(row);
    insert_item(row);
    redraw_if_shown();
    return rows_.size() - 1;
}

void Table::set_row(std::size_t index, const Row& row)
{
    rows_.at(index) = row;
    fc::FListViewItem* item = items_.at(index);
    for (std::size_t column = 0; column < row.size(); ++column)
    {
        item->setText(static_cast<int>(column) + 1, fc::FString(row[column]));
    }
    redraw_if_shown();
}

void Table::clear_rows()
{
    view_->clear();
    rows_.clear();
    items_.clear();
    redraw_if_shown();
}

std::optional<std::size_t> Table::current_index()
{
    if (items_.empty())
    {
        return std::nullopt; // an empty list view's cursor points nowhere
    }
    const auto found = std::find(items_.begin(), items_.end(), view_->getCurrentItem());
    if (found == items_.end())
    {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - items_.begin());
}

void Table::on_row_chosen(std::function<void(std::size_t)> chosen)
{
    chosen_ = std::move(chosen);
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

std::vector<std::size_t> Table::column_widths() const
{
    return widths_;
}

void Table::redraw_if_shown()
{
    if (isShown())
    {
        redraw();
    }
}

} // namespace ferrow::tui
