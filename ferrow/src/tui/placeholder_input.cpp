#include "tui/placeholder_input.hpp"

#include "tui/palette.hpp"
#include "tui/widgets.hpp"

namespace ferrow::tui
{

namespace fc = finalcut;

namespace
{

// The first cell of an input is a margin; its text starts in the second.
constexpr int text_column = 2;

} // namespace

PlaceholderInput::PlaceholderInput(std::string_view placeholder, fc::FWidget* parent, LabelTone label_tone)
    : fc::FLineEdit(parent), placeholder_(to_fstring(placeholder)), label_tone_(label_tone)
{
}

bool PlaceholderInput::shows_placeholder() const
{
    return getText().isEmpty() && !hasFocus();
}

fc::FColor PlaceholderInput::placeholder_colour() const
{
    return displayable(blend(getForegroundColor(), getBackgroundColor(), muted_opacity),
                       terminal_colour_count());
}

void PlaceholderInput::show()
{
    colour_label();
    fc::FLineEdit::show();
    draw_placeholder();
}

void PlaceholderInput::redraw()
{
    colour_label();
    fc::FLineEdit::redraw();
    draw_placeholder();
}

void PlaceholderInput::resetColors()
{
    fc::FLineEdit::resetColors();
    if (!isEnabled() && has_full_palette(terminal_colour_count()))
    {
        // The toolkit has no opacity: each colour is mixed with the screen's background instead,
        // which is what a 40 % transparent field would show. With fewer colours the toolkit's own
        // colours for a disabled input stand in.
        const auto& theme = getColorTheme();
        setForegroundColor(blend(theme->inputfield_active_fg, screen_background(), dimmed_opacity));
        setBackgroundColor(blend(theme->inputfield_active_bg, screen_background(), dimmed_opacity));
    }
}

fc::FColor PlaceholderInput::label_colour() const
{
    // Labels are drawn in the colours of the screen they sit on.
    const fc::FColor plain = getParentWidget()->getForegroundColor();
    if (isEnabled() && label_tone_ == LabelTone::plain)
    {
        return plain;
    }
    // With fewer colours the toolkit's colour for inactive labels stands in for both shades.
    const double opacity = isEnabled() ? muted_opacity : dimmed_opacity;
    return has_full_palette(terminal_colour_count()) ? blend(plain, screen_background(), opacity)
                                                     : getColorTheme()->label_inactive_fg;
}

fc::FColor PlaceholderInput::screen_background() const
{
    return getParentWidget()->getBackgroundColor();
}

void PlaceholderInput::colour_label()
{
    // The label takes the screen's colours whenever the toolkit resets colours, and the screen does
    // that to all its widgets, the label after this input; the label is drawn after this input too,
    // so colouring it here, just before, always holds.
    getLabelObject()->setForegroundColor(label_colour());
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
