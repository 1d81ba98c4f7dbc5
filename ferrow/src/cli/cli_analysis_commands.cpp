// `choose-stems`, `choose-grid-anchor` and `detect-sections`: the optional analyses on a song folder.
#include "analysis/bpm_detection.hpp"
#include "analysis/grid_anchor.hpp"
#include "analysis/section_detection.hpp"
#include "analysis/stem_choice.hpp"
#include "cli/cli_command.hpp"
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "discovery/discovery.hpp"
#include "discovery/song_folder_check.hpp"

#include <fmt/format.h>

#include <memory>

namespace ferrow::cli
{
namespace
{

using console::Style;

// Target of the parsed options for three commands. The initial values are the defaults shown in
// the help. Since detect-sections registers no --apply, the field stays false there.
struct AnalysisOptions
{
    std::string source = ".";
    std::filesystem::path output_dir = "processed";
    bool apply = false;
};

// The song folder's configuration and files, once it is known to hold audio and its output
// folders exist.
struct PreparedSong
{
    config::TavrinPrepConfig config;
    models::ProjectInventory inventory;
    files::OutputFolderLock lock;
};

PreparedSong prepared_song(const AnalysisOptions& options)
{
    PreparedSong song{folder_config(options.source, options.output_dir), {}, {}};
    song.config.apply_features = options.apply;
    song.inventory = discovery::require_song_audio(song.config.source_dir);
    song.lock = prepare_output_dirs(song.config);
    return song;
}

int run_choose_stems(const AnalysisOptions& options)
{
    const PreparedSong song = prepared_song(options);
    const auto [result, invocation] = stem_choice::run_choose_stems(song.config, options.apply);
    if (invocation.recommendation)
    {
        console::print_line(*invocation.recommendation);
    }
    console::print_invocation_warnings(invocation);
    return 0;
}

void print_candidates(const models::GridAnchorResult& result)
{
    if (result.candidates.empty())
    {
        return;
    }
    console::print_blank_line();
    console::print_line("Grid Anchor Candidates:");
    for (std::size_t index = 0; index < result.candidates.size(); ++index)
    {
        const models::AnchorCandidate& candidate = result.candidates[index];
        // The row is a list of spans rather than one string, so that the mark appended below can
        // have its own colour.
        std::vector<console::Span> line{
            {fmt::format("  {}. t={:.4f}s  bar={}  conf={:.2f}  {}", index + 1, candidate.time,
                         candidate.bar_estimate, candidate.confidence, candidate.reason)}};
        // The mark goes by position, not by comparing times: it relies on the recommended
        // candidate being first in the list.
        if (result.recommended && index == 0)
        {
            line.push_back({" << recommended", Style::green});
        }
        console::print_line(line);
    }
}

int run_choose_grid_anchor(const AnalysisOptions& options)
{
    const PreparedSong song = prepared_song(options);
    const models::BPMResult tempo = tempo_from_working_source(song.inventory).result;
    const auto [result, invocation] = grid_anchor::run_choose_grid_anchor(tempo, song.config, options.apply);
    print_candidates(result);
    for (const std::string& note : result.analysis_notes)
    {
        console::print_line("  " + note);
    }
    console::print_invocation_warnings(invocation);
    return 0;
}

// The widths keep columns aligned: "intro" is padded on the left to 8 characters, and 12.5 becomes
// "  12.5". A label longer than 8 is not cut but pushes the rest of its row to the right.
void print_sections(const models::SectionDetectionResult& result)
{
    if (result.sections.empty())
    {
        return;
    }
    console::print_blank_line();
    console::print_line(fmt::format("Sections ({}):", result.method));
    for (const models::Section& section : result.sections)
    {
        console::print_line(fmt::format("  {:>8}  {:6.1f}s - {:6.1f}s  bars {}-{}  conf={:.2f}",
                                        section.label, section.start_time, section.end_time,
                                        section.start_bar, section.end_bar, section.confidence));
    }
}

int run_detect_sections(const AnalysisOptions& options)
{
    const PreparedSong song = prepared_song(options);
    const models::BPMResult rhythm = tempo_from_working_source(song.inventory).result;
    const auto [result, invocation] = sections::run_detect_sections(
        sections::song_sources(discovery::main_audio_file(song.inventory).value(), song.inventory),
        sections::steady_source_bar_times(song.inventory, rhythm.bpm, rhythm.downbeat_time,
                                          rhythm.time_signature),
        song.config);
    print_sections(result);
    console::print_invocation_warnings(invocation);
    return 0;
}

} // namespace

// The parser stores references to the option fields and writes to them after this function has
// returned. The options therefore live on the heap, and the shared pointer captured in the
// returned function keeps them alive.
Command add_choose_stems_command(CLI::App& program)
{
    auto options = std::make_shared<AnalysisOptions>();
    CLI::App* command = program.add_subcommand(
        "choose-stems", "Compare original vs generated stems and recommend preferences.");
    add_source_dir(*command, options->source, "Project directory");
    add_output_dir(*command, options->output_dir);
    command->add_flag("--apply", options->apply, "Apply stem choices");
    return {command, [options] { return run_choose_stems(*options); }};
}

// The captured function reads the options when it is called, after parsing, so it sees the values
// given on the command line rather than the defaults present at registration.
Command add_choose_grid_anchor_command(CLI::App& program)
{
    auto options = std::make_shared<AnalysisOptions>();
    CLI::App* command =
        program.add_subcommand("choose-grid-anchor", "Analyze grid anchor candidates for ambiguous intros.");
    add_source_dir(*command, options->source, "Project directory");
    add_output_dir(*command, options->output_dir);
    command->add_flag("--apply", options->apply, "Apply recommended anchor");
    return {command, [options] { return run_choose_grid_anchor(*options); }};
}

// Offers no --apply, so the configuration this command prepares always has apply_features set to
// false.
Command add_detect_sections_command(CLI::App& program)
{
    auto options = std::make_shared<AnalysisOptions>();
    CLI::App* command =
        program.add_subcommand("detect-sections", "Detect arrangement sections (intro/verse/chorus/etc.).");
    add_source_dir(*command, options->source, "Project directory");
    add_output_dir(*command, options->output_dir);
    return {command, [options] { return run_detect_sections(*options); }};
}

} // namespace ferrow::cli
