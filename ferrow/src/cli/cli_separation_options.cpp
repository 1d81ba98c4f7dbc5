/*
 * Binds the engine options straight to the caller's strings, which must therefore live until
 * parsing is over, and prints the resulting stems through the console sink.
 */
#include "cli/cli_separation_options.hpp"

#include "console/console.hpp"

#include <fmt/format.h>

namespace ferrow::cli
{

void add_separator_option(CLI::App& command, std::string& separator, const std::string& help)
{
    command.add_option("--separator", separator, help)->capture_default_str();
}

void add_demucs_model_option(CLI::App& command, std::string& model)
{
    command.add_option("--demucs-model", model, "Demucs model name (e.g. htdemucs, htdemucs_ft)")
        ->capture_default_str();
}

void print_generated_stems(const std::vector<std::filesystem::path>& stems)
{
    console::print_blank_line();
    // The count is the length of the list as given; the files themselves are not looked up.
    console::print_line(fmt::format("Generated {} stems:", stems.size()), console::Style::green);
    for (const auto& stem : stems)
    {
        console::print_line("  " + stem.filename().string());
    }
}

} // namespace ferrow::cli
