// `tui`: the full-screen terminal interface, started in a song folder or one above several.
#include "cli/cli_command.hpp"
#include "discovery/song_folder_check.hpp"
#include "tui/run_tui.hpp"

#include <memory>
#include <optional>
#include <string>

namespace ferrow::cli
{

Command add_tui_command(CLI::App& program)
{
    auto source = std::make_shared<std::optional<std::string>>();
    CLI::App* command = program.add_subcommand("tui", "Launch the interactive TUI.");
    command->add_option("source_dir", *source,
                        "Song folder, or a folder above several, to open (default: the current folder)");
    return {command, [source]
            {
                if (!*source)
                {
                    return tui::run_tui();
                }
                // A mistyped folder is told before the screen takes over the terminal.
                const std::filesystem::path folder = absolute_folder(**source);
                discovery::require_folder(folder);
                return tui::run_tui(folder);
            }};
}

} // namespace ferrow::cli
