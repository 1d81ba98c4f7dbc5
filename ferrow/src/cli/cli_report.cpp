// `report`: the manifest of an earlier run, shown as JSON.
#include "cli/cli_command.hpp"
#include "console/console.hpp"
#include "console/console_json.hpp"
#include "discovery/song_folder_check.hpp"
#include "models/reporting.hpp"

#include <memory>

namespace ferrow::cli
{
namespace
{

using console::Style;

// Default values of the command; they stay in force for whatever the command line leaves out.
struct ReportOptions
{
    std::string source = ".";
    std::filesystem::path output_dir = "processed";
};

int run_report(const ReportOptions& options)
{
    discovery::require_folder(absolute_folder(options.source));
    // An absolute output folder replaces the song folder when joined onto it.
    const std::filesystem::path path =
        absolute_folder(options.source) / options.output_dir / "reports" / "manifest.json";
    if (!std::filesystem::exists(path))
    {
        console::print_line("No manifest found at " + path.string(), Style::red);
        console::print_line("Run 'ferrow process' first to generate a manifest.");
        return 1;
    }
    const models::ProcessingManifest manifest = reporting::read_manifest(path);
    console::print_blank_line();
    console::print_labelled("Manifest:", path.string());
    console::print_blank_line();
    console::print_json(models::to_json(manifest));
    return 0;
}

} // namespace

Command add_report_command(CLI::App& program)
{
    // Parsing fills these fields after this function has returned, so they live on the heap; the
    // returned closure holds its own share of them.
    auto options = std::make_shared<ReportOptions>();
    CLI::App* command = program.add_subcommand("report", "Display an existing processing manifest.");
    add_source_dir(*command, options->source, "Directory containing processed output");
    add_output_dir(*command, options->output_dir, "Output directory");
    return {command, [options] { return run_report(*options); }};
}

} // namespace ferrow::cli
