// `tui`: the full-screen terminal interface.
#include "cli/cli_command.hpp"
#include "tui/run_tui.hpp"

namespace ferrow::cli
{

Command add_tui_command(CLI::App& program)
{
    CLI::App* command = program.add_subcommand("tui", "Launch the interactive TUI.");
    return {command, [] { return tui::run_tui(); }};
}

} // namespace ferrow::cli
