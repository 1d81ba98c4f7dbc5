// `separate`: the song's full mix split into stems by the chosen engine, into the generated-stems
// folder.
#include "cli/cli_command.hpp"
#include "cli/cli_separation_options.hpp"
#include "console/console.hpp"
#include "discovery/discovery.hpp"
#include "discovery/song_folder_check.hpp"
#include "separation/separation_backend.hpp"

#include <memory>

namespace ferrow::cli
{
namespace
{

struct SeparateOptions
{
    std::string source = ".";
    std::filesystem::path output_dir = "processed";
    std::string separator = "demucs";
    std::string demucs_model = "htdemucs";
    bool verbose = false;
};

int run_separate(const SeparateOptions& options)
{
    config::TavrinPrepConfig config = folder_config(options.source, options.output_dir);
    config.separator = separation::separator_from_text(options.separator);
    config.demucs_model = options.demucs_model;
    config.verbose = options.verbose;
    discovery::require_folder(config.source_dir);
    const models::ProjectInventory inventory = discovery::discover_project(config.source_dir);
    if (!inventory.full_mix)
    {
        console::print_line("No full mix (track 0) found.", console::Style::red);
        return 1;
    }
    console::print_labelled("Separating:", inventory.full_mix->path.filename().string());
    console::print_labelled("Backend:", models::to_string(config.separator));
    const models::SeparationResult result =
        separation::get_backend(config)->separate(inventory.full_mix->path, config.generated_stems_dir());
    print_generated_stems(result.output_stems);
    return 0;
}

} // namespace

Command add_separate_command(CLI::App& program)
{
    // Shared with the returned closure because CLI11 writes the parsed values through references
    // after this function has ended.
    auto options = std::make_shared<SeparateOptions>();
    CLI::App* command = program.add_subcommand("separate", "Run stem separation on the full mix only.");
    add_source_dir(*command, options->source, "Directory containing Tavrin export files");
    add_output_dir(*command, options->output_dir, "Output directory");
    add_separator_option(*command, options->separator, "Separation backend: demucs or uvr");
    add_demucs_model_option(*command, options->demucs_model);
    command->add_flag("-v,--verbose", options->verbose, "Verbose output");
    return {command, [options] { return run_separate(*options); }};
}

} // namespace ferrow::cli
