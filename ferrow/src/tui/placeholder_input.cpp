#include "tui/placeholder_input.hpp"

#include "tui/palette.hpp"
#include "tui/widgets.hpp"

namespace ferrow::tui
{

namespace fc = finalcut;

namespace
{

int colour_count()
{
    return fc::FVTerm::getFOutput()->getMaxColor();
}

// The first cell of an input is a margin; its text starts in the second.
constexpr int text_column = 2;

} // namespace

PlaceholderInput::PlaceholderInput(std::string_view placeholder, fc::FWidget* parent)
    : fc::FLineEdit(parent), placeholder_(to_fstring(placeholder))
{
}

bool PlaceholderInput::shows_placeholder() const
{
    return getText().isEmpty() && !hasFocus();
}

fc::FColor PlaceholderInput::placeholder_colour() const
{
    return displayable(blend(getForegroundColor(), getBackgroundColor(), muted_opacity), colour_count());
}

void PlaceholderInput::show()
{
    fc::FLineEdit::show();
    draw_placeholder();
}

void PlaceholderInput::redraw()
{
    fc::FLineEdit::redraw();
    draw_placeholder();
}

void PlaceholderInput::draw_placeholder()
{
    if (!isShown() || !shows_placeholder() || getWidth() <= static_cast<std::size_t>(text_column))
    {
        return;
    }
    setColor(placeholder_colour(), getBackgroundColor());
    print() << fc::FPoint{text_column, 1} << placeholder_.left(getWidth() - text_column);
}

} // namespace ferrow::tui
