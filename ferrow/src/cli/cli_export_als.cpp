// `export-als`: the Ableton Live Set of a song processed earlier, from its saved manifest.
#include "cli/cli_command.hpp"
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "discovery/song_folder_check.hpp"
#include "export/als/live_set_export.hpp"
#include "models/reporting.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>

namespace ferrow::cli
{
namespace
{

using console::Style;

// The template stays empty unless --als-template is given, which lets the exporter tell "no
// template" from a path. The other fields start at the defaults shown in the help.
struct ExportAlsOptions
{
    std::string source = ".";
    std::filesystem::path output_dir = "processed";
    std::optional<std::filesystem::path> als_template;
    std::int64_t ableton_version = 12;
};

int run_export_als(const ExportAlsOptions& options)
{
    // Alignment and warp settings stay at their defaults, whatever the processing run used.
    config::TavrinPrepConfig config = folder_config(options.source, options.output_dir);
    config.als_template = options.als_template;
    config.ableton_version = options.ableton_version;
    discovery::require_folder(config.source_dir);
    const std::filesystem::path manifest_path = config.reports_dir() / "manifest.json";
    if (!std::filesystem::exists(manifest_path))
    {
        console::print_line("No manifest found. Run 'ferrow process' first.", Style::red);
        return 1;
    }
    const files::OutputFolderLock lock = prepare_output_dirs(config);
    const auto [result, invocation] = als::run_export_als(reporting::read_manifest(manifest_path), config);
    if (result.output_path)
    {
        console::print_blank_line();
        console::print_line("Exported: " + result.output_path->string(), Style::green);
        console::print_line(fmt::format("  Audio tracks: {}", result.tracks_created));
        console::print_line("  BPM: " + als::bpm_set_text(result));
    }
    console::print_invocation_warnings(invocation);
    return 0;
}

} // namespace

// The parser fills the shared options in place, and the captured pointer keeps them until the
// export has run.
Command add_export_als_command(CLI::App& program)
{
    auto options = std::make_shared<ExportAlsOptions>();
    CLI::App* command = program.add_subcommand(
        "export-als", "Generate an Ableton Live Set from processed outputs (experimental).");
    add_source_dir(*command, options->source, "Project directory");
    add_output_dir(*command, options->output_dir);
    command->add_option("--als-template", options->als_template, "Path to Ableton .als template");
    command
        ->add_option("--ableton-version", options->ableton_version, "Target Ableton Live version (11 or 12)")
        ->capture_default_str();
    return {command, [options] { return run_export_als(*options); }};
}

} // namespace ferrow::cli
