// `export-sampler`: the sampler package of a processed song, processing it first when asked. The
// plug-in runs this command with `--process-first` and then looks for the package manifest.
#include "cli/cli_command.hpp"
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "discovery/song_folder_check.hpp"
#include "export/sampler/sampler_export.hpp"
#include "models/reporting.hpp"
#include "pipeline/pipeline.hpp"

#include <fmt/format.h>

#include <memory>

namespace ferrow::cli
{
namespace
{

using console::Style;

// With process_first left false, the command depends on a manifest saved by an earlier run.
struct ExportSamplerOptions
{
    std::string source = ".";
    std::filesystem::path output_dir = "processed";
    bool process_first = false;
};

// Nothing is created before the song is known to be there: a mistyped folder stays absent. `lock`
// holds the output folder from then on, for the export too.
std::optional<models::ProcessingManifest> manifest_for_export(const ExportSamplerOptions& options,
                                                              const config::TavrinPrepConfig& config,
                                                              files::OutputFolderLock& lock)
{
    if (options.process_first)
    {
        discovery::require_song_audio(config.source_dir);
        lock = prepare_output_dirs(config);
        return pipeline::run_pipeline(config);
    }
    discovery::require_folder(config.source_dir);
    const std::filesystem::path path = config.reports_dir() / "manifest.json";
    if (!std::filesystem::exists(path))
    {
        return std::nullopt;
    }
    lock = prepare_output_dirs(config);
    return reporting::read_manifest(path);
}

int run_export_sampler(const ExportSamplerOptions& options)
{
    config::TavrinPrepConfig config = folder_config(options.source, options.output_dir);
    config.detect_sections = true;
    config.export_sampler = false; // this command exports once the manifest is there
    files::OutputFolderLock lock;
    const auto manifest = manifest_for_export(options, config, lock);
    if (!manifest)
    {
        console::print_line(
            "No manifest found. Run 'ferrow process --export-sampler' or pass '--process-first'.",
            Style::red);
        return 1;
    }
    const auto [result, invocation] = sampler::run_export_sampler(*manifest, config);
    if (result.manifest_path)
    {
        console::print_blank_line();
        console::print_line("Sampler package: " + result.package_dir->string(), Style::green);
        console::print_line("  Manifest: " + result.manifest_path->string());
        console::print_line(fmt::format("  Clips: {}", result.clips_created));
        console::print_line(fmt::format("  Banks: {}", result.banks_created));
    }
    console::print_invocation_warnings(invocation);
    return 0;
}

} // namespace

// Registers --process-first as a plain flag: giving it sets the field to true, and leaving it out
// keeps the saved-manifest route.
Command add_export_sampler_command(CLI::App& program)
{
    auto options = std::make_shared<ExportSamplerOptions>();
    CLI::App* command =
        program.add_subcommand("export-sampler", "Generate a Tavrin Sampler package from processed outputs.");
    add_source_dir(*command, options->source, "Project directory");
    add_output_dir(*command, options->output_dir);
    command->add_flag("--process-first", options->process_first,
                      "Run the processing pipeline before exporting the sampler package");
    return {command, [options] { return run_export_sampler(*options); }};
}

} // namespace ferrow::cli
