// `analyze`: what discovery and tempo analysis find in a song folder, without writing anything.
#include "analysis/alignment.hpp"
#include "analysis/bpm_detection.hpp"
#include "cli/cli_command.hpp"
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "discovery/discovery.hpp"
#include "discovery/song_folder_check.hpp"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace ferrow::cli
{
namespace
{

using console::Style;

// Analysis at this rate shows the offset in the samples of the default target format.
constexpr std::int64_t analysis_rate = 48000;

// Has no output folder, because run_analyze works from the source path alone and builds no
// configuration.
struct AnalyzeOptions
{
    std::string source = ".";
    bool verbose = false;
};

// Gives the readable name of the exception's dynamic type: typeid looks through the base reference
// because std::exception is polymorphic. If demangling fails, the raw type name is returned
// instead.
std::string type_name(const std::exception& error)
{
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer has to release it with free
    // and not with delete.
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(error).name();
}

void analyze_tempo(const models::ProjectInventory& inventory, bool verbose)
{
    try
    {
        const bpm_detection::RhythmAnalysis analysis = tempo_from_working_source(inventory);
        console::print_bpm_result(analysis.result, analysis.source);
        console::print_alignment(alignment::compute_alignment(analysis.result, analysis_rate),
                                 analysis.source);
    }
    catch (const std::exception& error)
    {
        console::print_line(fmt::format("BPM detection failed: {}", error.what()), Style::yellow);
        if (verbose)
        {
            console::print_line(fmt::format("  {}: {}", type_name(error), error.what()), Style::dim);
        }
    }
}

int run_analyze(const AnalyzeOptions& options)
{
    const std::filesystem::path source = absolute_folder(options.source);
    discovery::require_folder(source);
    console::print_labelled("Analyzing:", source.string());
    console::print_blank_line();
    const models::ProjectInventory inventory = discovery::discover_project(source);
    // The table shows what was found, also when it is not enough to analyse.
    console::print_inventory(inventory);
    discovery::require_audio(inventory);
    console::print_blank_line();
    analyze_tempo(inventory, options.verbose);
    return 0;
}

} // namespace

Command add_analyze_command(CLI::App& program)
{
    auto options = std::make_shared<AnalyzeOptions>();
    CLI::App* command =
        program.add_subcommand("analyze", "Analyze a Tavrin export directory (read-only, no output files).");
    add_source_dir(*command, options->source, "Directory containing Tavrin export files");
    command->add_flag("-v,--verbose", options->verbose, "Verbose output");
    return {command, [options] { return run_analyze(*options); }};
}

} // namespace ferrow::cli
