#include "tui/help_footer.hpp"

#include "tui/widgets.hpp"

namespace ferrow::tui
{

namespace fc = finalcut;

HelpFooter::HelpFooter(fc::FWidget* screen, const std::vector<Binding>& bindings)
    : help_bar_(screen), footer_(screen)
{
    help_bar_.setGeometry(fc::FPoint{1, 1}, fc::FSize{10, 1});
    for (const Binding& binding : bindings)
    {
        auto key = std::make_unique<fc::FStatusKey>(binding.key, to_fstring(binding.text), &footer_);
        key->addCallback("activate", binding.action);
        keys_.push_back(std::move(key));
    }
}

void HelpFooter::layout(int bottom, std::size_t width)
{
    constexpr int padding = 2;
    help_bar_.setGeometry(fc::FPoint{1 + padding, bottom},
                          fc::FSize{std::max<std::size_t>(width, 2 * padding + 1) - 2 * padding, 1});
}

void HelpFooter::show_help(std::string_view text)
{
    help_bar_.setText(to_fstring(text));
    if (help_bar_.isShown())
    {
        help_bar_.redraw();
    }
}

} // namespace ferrow::tui
