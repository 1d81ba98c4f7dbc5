#include "tui/help_footer.hpp"

#include "tui/palette.hpp"
#include "tui/widgets.hpp"

namespace ferrow::tui
{

namespace fc = finalcut;

namespace
{
// Cells between the help bar's edge and its text.
constexpr std::size_t help_padding = 2;
} // namespace

void HelpBar::resetColors()
{
    const auto& theme = getColorTheme();
    const int colours = terminal_colour_count();
    const fc::FColor panel = displayable(blend(theme->statusbar_bg, theme->dialog_bg, 0.5), colours);
    setBackgroundColor(panel);
    setForegroundColor(displayable(blend(theme->dialog_fg, panel, muted_opacity), colours));
    fc::FWidget::resetColors();
}

HelpFooter::HelpFooter(fc::FWidget* screen, const std::vector<Binding>& bindings)
    : help_bar_(screen), footer_(screen)
{
    help_bar_.setGeometry(fc::FPoint{1, 1}, fc::FSize{10, 1});
    replace_keys(bindings);
}

void HelpFooter::replace_keys(const std::vector<Binding>& bindings)
{
    keys_.clear(); // a status key leaves its bar when it goes
    for (const Binding& binding : bindings)
    {
        auto key = std::make_unique<fc::FStatusKey>(binding.key, to_fstring(binding.text), &footer_);
        key->addCallback("activate", binding.action);
        keys_.push_back(std::move(key));
    }
    if (footer_.isShown())
    {
        footer_.redraw();
    }
}

void HelpFooter::layout(int bottom, std::size_t width)
{
    help_bar_.setGeometry(fc::FPoint{1, bottom}, fc::FSize{std::max<std::size_t>(width, 1), 1});
}

void HelpFooter::show_help(std::string_view text)
{
    // The panel colour spans the row; the text starts two cells in (the label cuts it at its width).
    help_bar_.setText(to_fstring(std::string(help_padding, ' ') + std::string(text)));
    if (help_bar_.isShown())
    {
        help_bar_.redraw();
    }
}

} // namespace ferrow::tui
