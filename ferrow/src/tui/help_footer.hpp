// The bottom of the screen: a one-row help bar with the focused widget's tooltip above the
// key-binding footer ("q Quit", "d Dark/Light", "F5 Scan", "F9 Process"; "Esc Cancel" while the
// processing screen is open).
#pragma once

#include "tui/final_cut.hpp"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

// The help bar: muted text on a panel colour between the screen's and the footer's, so it reads as
// part of the footer without competing with the screen's own text.
class HelpBar final : public finalcut::FLabel
{
public:
    explicit HelpBar(finalcut::FWidget* parent) : finalcut::FLabel(parent) {}
    void resetColors() override;
};

class HelpFooter
{
public:
    struct Binding
    {
        finalcut::FKey key;
        std::string_view text;
        std::function<void()> action;
    };

    HelpFooter(finalcut::FWidget* screen, const std::vector<Binding>& bindings);

    // The footer's keys become `bindings`, as when another screen takes over the terminal.
    void replace_keys(const std::vector<Binding>& bindings);
    // `bottom` is the screen row of the help bar; the footer sits in the terminal's last row.
    void layout(int bottom, std::size_t width);
    void show_help(std::string_view text);
    // Whether `widget` is the help bar or the footer.
    bool owns(const finalcut::FWidget* widget) const { return widget == &help_bar_ || widget == &footer_; }

private:
    HelpBar help_bar_;
    finalcut::FStatusBar footer_;
    std::vector<std::unique_ptr<finalcut::FStatusKey>> keys_;
};

} // namespace ferrow::tui
