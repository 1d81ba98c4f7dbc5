#include "tui/run_tui.hpp"

#include "console/console.hpp"
#include "tui/main_screen.hpp"
#include "tui/tui_application.hpp"

#include <array>
#include <filesystem>
#include <optional>

namespace ferrow::tui
{

int run_tui(const std::optional<std::filesystem::path>& folder)
{
    std::optional<std::filesystem::path> output_folder;
    {
        // The dark theme is a start option: FINAL CUT chooses its colours when it sets up the
        // terminal, after the application object exists, and a theme set before that is replaced.
        std::array<char, 7> program_name{"ferrow"};
        std::array<char, 13> dark_theme{"--dark-theme"};
        std::array<char*, 3> arguments{program_name.data(), dark_theme.data(), nullptr};
        int argument_count = 2;
        TuiApplication app(argument_count, arguments.data());
        TavrinPrepTUI screen(app);
        if (folder)
        {
            screen.open_folder(*folder);
        }
        finalcut::FWidget::setMainWidget(&screen);
        screen.show();
        app.exec();
        output_folder = screen.output_folder();
    }
    // The terminal is back to normal here, so this stays in the scrollback.
    if (output_folder)
    {
        console::print_blank_line();
        console::print_line("Output directory: " + output_folder->string());
    }
    return 0;
}

} // namespace ferrow::tui
