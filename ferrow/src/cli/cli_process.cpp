// `process`: the whole pipeline on one song folder.
#include "cli/cli_command.hpp"
#include "cli/cli_separation_options.hpp"
#include "console/console.hpp"
#include "discovery/song_folder_check.hpp"
#include "pipeline/pipeline.hpp"
#include "separation/separation_backend.hpp"

#include <cmath>
#include <memory>

namespace ferrow::cli
{
namespace
{

using console::Style;

// Embeds the whole configuration, so that most options are parsed straight into its fields. Source
// and separator are kept apart as text because run_process has to convert them before the pipeline
// can use them.
struct ProcessOptions
{
    std::string source = ".";
    std::string separator = "demucs";
    config::TavrinPrepConfig config;
};

int run_process(ProcessOptions& options)
{
    options.config.separator = separation::separator_from_text(options.separator);
    options.config.source_dir = absolute_folder(options.source);
    discovery::require_song_audio(options.config.source_dir);
    // The package is cut along the song's sections.
    options.config.detect_sections = options.config.detect_sections || options.config.export_sampler;
    console::print_labelled("Processing:", options.config.source_dir.string());
    console::print_labelled("Output:", options.config.resolved_output_dir().string());
    if (options.config.dry_run)
    {
        console::print_line("DRY RUN — no files will be modified", Style::yellow);
    }
    pipeline::run_pipeline(options.config);
    return 0;
}

// Binds options to fields of the configuration passed in, so that object must stay at its address
// until parsing is over.
void add_file_options(CLI::App& command, config::TavrinPrepConfig& config)
{
    add_output_dir(command, config.output_dir, "Output directory");
    command.add_flag("--dry-run", config.dry_run, "Show what would be done");
    command.add_flag("-v,--verbose", config.verbose, "Verbose output");
    command.add_flag("--skip-existing", config.skip_existing, "Skip already-processed files");
    command.add_flag("--force", config.force, "Overwrite existing files");
    // The check runs while parsing, so -1 ends as a usage error before any processing begins,
    // whereas 0 is accepted.
    command.add_option("--target-sr", config.target_sr, "Target sample rate")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    command.add_option("--quantize-grid", config.quantize_grid, "MIDI quantization grid")
        ->capture_default_str();
    command.add_option("--min-note-ms", config.min_note_ms, "Minimum MIDI note duration (ms)")
        ->capture_default_str();
}

// The separator is bound to the text field and converted later, while the model name goes directly
// into the configuration; hence this helper needs the whole options object.
void add_separation_options(CLI::App& command, ProcessOptions& options)
{
    command.add_flag("--separate-missing", options.config.separate_missing,
                     "Run stem separation on full mix");
    add_separator_option(command, options.separator, "Separation backend: demucs or uvr");
    add_demucs_model_option(command, options.config.demucs_model);
}

void add_feature_options(CLI::App& command, config::TavrinPrepConfig& config)
{
    command.add_flag("--choose-stems", config.choose_stems, "Compare original vs generated stems");
    command.add_flag("--choose-grid-anchor", config.choose_grid_anchor, "Analyze grid anchor candidates");
    command.add_flag("--detect-sections", config.detect_sections, "Detect arrangement sections");
    command.add_flag("--repair-midi", config.repair_midi, "Conservative harmonic MIDI repair");
    command.add_flag("--requantize-midi", config.requantize_midi, "Feel-based MIDI requantization");
    command
        .add_option("--requantize-mode", config.requantize_mode,
                    "Requantize mode: strict|light|swing|triplet")
        ->capture_default_str();
    command.add_flag("--reseparate", config.reseparate, "Re-run stem separation");
    command.add_flag("--apply", config.apply_features, "Write advanced feature changes to output files");
    command.add_flag("--export-als", config.export_als, "Generate Ableton Live Set file");
    command.add_flag("--export-sampler", config.export_sampler,
                     "Generate a Tavrin Sampler package for the plug-in");
    command.add_option("--als-template", config.als_template, "Path to Ableton .als template");
    command.add_option("--ableton-version", config.ableton_version, "Target Ableton Live version (11 or 12)")
        ->capture_default_str();
}

// A tempo must be a finite number above 0; the parser's own checks let "nan" through.
CLI::Validator positive_tempo()
{
    // The parser reads an empty result as acceptance and other text as the error message. So
    // "127.5" passes, while "0", "-3", "inf" and "abc" are refused with the offending text in the
    // message.
    return CLI::Validator(
        [](std::string& text)
        {
            double value = 0.0;
            // The conversion comes first because the value means something only if it succeeded.
            // The finiteness test is needed since comparing NaN with 0 is false, which would let
            // it past the last condition.
            if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value <= 0.0)
            {
                return "Value must be a positive number: " + text;
            }
            return std::string();
        },
        "POSITIVE");
}

// The tempo check applies only when --bpm is given; without it the override keeps its initial
// value from the configuration.
void add_tempo_options(CLI::App& command, config::TavrinPrepConfig& config)
{
    command.add_option("--bpm", config.bpm_override, "Manual BPM override (bypasses detection)")
        ->check(positive_tempo());
    command.add_flag("--snap-bpm", config.snap_bpm,
                     "Round detected BPM to nearest integer (Tavrin uses whole-number BPMs)");
    // The exclamation mark makes the second name a negation: --align-downbeat stores true,
    // --no-align-downbeat stores false, and with neither the configuration's default stands. The
    // downbeat detection flag below works the same way.
    command.add_flag("--align-downbeat,!--no-align-downbeat", config.align_downbeat,
                     "Master switch for alignment (off = no trim)");
    command
        .add_option(
            "--align", config.align_mode,
            "Alignment mode: 'silence' preserves intro audio (default), 'downbeat' trims to first kick "
            "(loses intro), 'none' disables")
        ->capture_default_str();
    command
        .add_option("--beat-offset", config.beat_offset,
                    "Nudge downbeat by N beats (e.g. -1, 1) when phase detection lands on the wrong beat")
        ->capture_default_str();
    command.add_flag("--detect-downbeat,!--no-detect-downbeat", config.detect_downbeat,
                     "Use kick-energy bar voting to find the true beat 1 (vs first detected beat)");
}

} // namespace

// Each helper adds its group to the same command and binds it to the one shared configuration. The
// parser lists options in the order they were added, so the order of these calls shapes the help
// text.
Command add_process_command(CLI::App& program)
{
    auto options = std::make_shared<ProcessOptions>();
    CLI::App* command = program.add_subcommand("process", "Run the full preprocessing pipeline.");
    add_source_dir(*command, options->source, "Directory containing Tavrin export files");
    add_file_options(*command, options->config);
    add_separation_options(*command, *options);
    add_feature_options(*command, options->config);
    add_tempo_options(*command, options->config);
    // The captured pointer is constant but the options behind it are not, which is what lets
    // run_process complete the configuration when it is called.
    return {command, [options] { return run_process(*options); }};
}

} // namespace ferrow::cli
