// `repair-midi` and `requantize-midi`: the MIDI features on a song folder's own MIDI files.
#include "analysis/bpm_detection.hpp"
#include "cli/cli_command.hpp"
#include "console/console.hpp"
#include "console/report_printers.hpp"
#include "discovery/discovery.hpp"
#include "discovery/song_folder_check.hpp"
#include "midi_features/repair_midi.hpp"
#include "midi_features/requantize_midi.hpp"

#include <fmt/format.h>

#include <memory>

namespace ferrow::cli
{
namespace
{

// Shared by both MIDI commands. The mode matters to requantizing only; the repair command neither
// registers nor reads it.
struct MidiFeatureOptions
{
    std::string source = ".";
    std::filesystem::path output_dir = "processed";
    std::string mode = "light";
    bool apply = false;
};

// The song folder's files, once it is known to hold MIDI files (and audio for a tempo, when
// `needs_tempo`) and its output folders exist, held by `lock`.
models::ProjectInventory prepared_inventory(const config::TavrinPrepConfig& config, bool needs_tempo,
                                            files::OutputFolderLock& lock)
{
    discovery::require_folder(config.source_dir);
    const models::ProjectInventory inventory = discovery::discover_project(config.source_dir);
    if (needs_tempo)
    {
        discovery::require_audio(inventory);
    }
    discovery::require_midi(inventory);
    lock = prepare_output_dirs(config);
    return inventory;
}

int run_repair(const MidiFeatureOptions& options)
{
    const config::TavrinPrepConfig config = folder_config(options.source, options.output_dir);
    files::OutputFolderLock lock;
    const models::ProjectInventory inventory = prepared_inventory(config, false, lock);
    for (const auto& file : inventory.midi_files)
    {
        console::print_blank_line();
        console::print_line("Analyzing: " + file.path.filename().string());
        const auto [result, invocation] = features::run_repair_midi(file.path, config, options.apply);
        console::print_line("  Key: " + result.key_detected);
        console::print_line(fmt::format("  Notes flagged: {}", result.notes_flagged));
        if (options.apply)
        {
            console::print_line(fmt::format("  Notes repaired: {}", result.notes_repaired));
            console::print_line(fmt::format("  Stacked chords fixed: {}", result.stacked_chords_fixed));
            if (result.output_path)
            {
                console::print_line("  Output: " + result.output_path->string());
            }
        }
        console::print_invocation_warnings(invocation);
    }
    return 0;
}

int run_requantize(const MidiFeatureOptions& options)
{
    config::TavrinPrepConfig config = folder_config(options.source, options.output_dir);
    config.requantize_mode = options.mode;
    files::OutputFolderLock lock;
    const models::ProjectInventory inventory = prepared_inventory(config, true, lock);
    const double tempo = tempo_from_working_source(inventory).result.bpm;
    for (const auto& file : inventory.midi_files)
    {
        console::print_blank_line();
        console::print_line(
            fmt::format("Requantizing: {} (mode={})", file.path.filename().string(), options.mode));
        const auto [result, invocation] =
            features::run_requantize_midi(file.path, tempo, config, options.apply);
        console::print_line(fmt::format("  Notes affected: {}", result.notes_moved));
        console::print_line(fmt::format("  Max shift: {:.1f}ms", result.max_shift_ms));
        console::print_line(fmt::format("  Avg shift: {:.1f}ms", result.avg_shift_ms));
        if (options.apply && result.output_path)
        {
            console::print_line("  Output: " + result.output_path->string());
        }
        console::print_invocation_warnings(invocation);
    }
    return 0;
}

} // namespace

// The returned function owns a share of the options, so the references held by the parser stay
// valid from registration until the repair has run.
Command add_repair_midi_command(CLI::App& program)
{
    auto options = std::make_shared<MidiFeatureOptions>();
    CLI::App* command =
        program.add_subcommand("repair-midi", "Analyze and optionally repair MIDI harmonics.");
    add_source_dir(*command, options->source, "Project directory");
    add_output_dir(*command, options->output_dir);
    command->add_flag("--apply", options->apply, "Apply repairs");
    return {command, [options] { return run_repair(*options); }};
}

// Adds --mode to what the repair command offers. Its default is captured from the options object,
// so the help shows "light" as long as the field starts with that value.
Command add_requantize_midi_command(CLI::App& program)
{
    auto options = std::make_shared<MidiFeatureOptions>();
    CLI::App* command = program.add_subcommand("requantize-midi", "Apply feel-based MIDI requantization.");
    add_source_dir(*command, options->source, "Project directory");
    add_output_dir(*command, options->output_dir);
    command->add_option("--mode", options->mode, "strict|light|swing|triplet")->capture_default_str();
    command->add_flag("--apply", options->apply, "Apply requantization");
    return {command, [options] { return run_requantize(*options); }};
}

} // namespace ferrow::cli
