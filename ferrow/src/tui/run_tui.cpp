#include "tui/run_tui.hpp"

#include "console/console.hpp"
#include "tui/main_screen.hpp"
#include "tui/tui_application.hpp"

#include <array>
#include <filesystem>
#include <optional>

namespace ferrow::tui
{

int run_tui()
{
    std::optional<std::filesystem::path> output_folder;
    {
        std::array<char, 7> program_name{"ferrow"};
        std::array<char*, 2> arguments{program_name.data(), nullptr};
        int argument_count = 1;
        TuiApplication app(argument_count, arguments.data());
        finalcut::FApplication::setDarkTheme();
        TavrinPrepTUI screen(app);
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
