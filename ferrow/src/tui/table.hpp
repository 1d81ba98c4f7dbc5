// A table of rows of text, the toolkit's list view fitted to the table's width.
#pragma once

#include "tui/column_fit.hpp"
#include "tui/table_rows.hpp"

#include "tui/final_cut.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

// A table whose columns fit its width and whose rows are replaced whole or cell by cell. FINAL
// CUT's list view cannot change a column's width once added, so a new width gets a new list view,
// filled with the same rows and keeping the cursor row and the focus.
class Table final : public finalcut::FWidget
{
public:
    enum class Cursor
    {
        none, // shows rows only; the focus passes it by
        row,  // a row cursor that Tab reaches; Enter or a click chooses the row
    };

    Table(finalcut::FWidget* parent, Columns columns, Cursor cursor = Cursor::none);
    void set_rows(const std::vector<Row>& rows);
    // Appends one row; returns its index for set_row.
    std::size_t add_row(const Row& row);
    void set_row(std::size_t index, const Row& row);
    std::size_t row_count() const { return rows_.size(); }
    void clear_rows();
    // The row under the cursor; none in an empty table.
    std::optional<std::size_t> current_index();
    // Called with the row chosen by Enter or a click.
    void on_row_chosen(std::function<void(std::size_t)> chosen);

    std::vector<Row> rows() const;                  // as shown; for the tests
    std::vector<std::size_t> column_widths() const; // as fitted; for the tests

    // The list view frames itself in its parent's colours: this table's, taken from the screen.
    void resetColors() override;
    // The list view goes with the table: hidden from inside its own key handling (Enter choosing a
    // row that hides the table), it would draw itself again after the table was gone.
    void show() override;
    void hide() override;

protected:
    void adjustSize() override;
    void onFocusIn(finalcut::FFocusEvent* event) override;
    void onKeyPress(finalcut::FKeyEvent* event) override;

private:
    void fit_to_width();
    void replace_view(const std::vector<std::size_t>& widths);
    std::unique_ptr<finalcut::FListView> make_view(const std::vector<std::size_t>& widths);
    void insert_item(const Row& row);
    void move_cursor_to(std::size_t index);
    void redraw_if_shown();

    Columns columns_;
    Cursor cursor_;
    std::vector<Row> rows_;
    std::vector<std::size_t> widths_;
    std::unique_ptr<finalcut::FListView> view_;
    std::vector<finalcut::FListViewItem*> items_; // of view_, one per row
    std::function<void(std::size_t)> chosen_;
};

} // namespace ferrow::tui
