#include "console/report_printers.hpp"

#include "models/time_signature.hpp"

#include <fmt/format.h>

namespace ferrow::console
{
namespace
{

using console::Align;
using console::Style;

// Zero is shown like a missing value, so a file with track number 0 gets "-" in the "#" column.
std::string known_or_dash(const std::optional<std::int64_t>& value)
{
    return value && *value != 0 ? std::to_string(*value) : "-";
}

// Two decimals and a unit: 61.5 becomes "61.50s". A missing or zero duration becomes "-".
std::string duration_text(const std::optional<double>& seconds)
{
    return seconds && *seconds != 0.0 ? fmt::format("{:.2f}s", *seconds) : "-";
}

// The cells must keep the order of the columns in `inventory_table`, since the layout matches them
// by position alone.
std::vector<std::string> audio_row(const models::DiscoveredFile& file)
{
    return {known_or_dash(file.track_number),
            std::string(models::to_string(file.role)),
            std::string(models::to_string(file.stem_type)),
            file.path.filename().string(),
            known_or_dash(file.sample_rate),
            known_or_dash(file.channels),
            duration_text(file.duration_seconds)};
}

// Only role and file name are filled in; the dashes keep all seven columns in place, whatever the
// file record holds for the others.
std::vector<std::string> midi_row(const models::DiscoveredFile& file)
{
    return {"-", std::string(models::to_string(file.role)), "-", file.path.filename().string(), "-", "-",
            "-"};
}

// A compound meter is counted in quarter notes but felt in dotted quarters, two thirds as fast.
std::string meter_text(const models::BPMResult& result)
{
    if (!models::meter_of(result.time_signature).compound)
    {
        return result.time_signature;
    }
    return fmt::format("{} (felt in dotted quarters at {:.2f} BPM)", result.time_signature,
                       result.bpm * 2.0 / 3.0);
}
} // namespace

console::Table inventory_table(const models::ProjectInventory& inventory)
{
    // An empty title is shown as "Unknown". The "#" column is at least 4 wide and dim; the three
    // numeric columns at the end align right.
    console::Table table{"Project: " + (inventory.song_title.empty() ? "Unknown" : inventory.song_title),
                         {{"#", Align::left, Style::dim, 4},
                          {"Role"},
                          {"Stem Type"},
                          {"Filename"},
                          {"SR", Align::right},
                          {"Ch", Align::right},
                          {"Duration", Align::right}},
                         {}};
    // Rows follow a fixed order: full mix if there is one, stems, then MIDI files, each group in
    // inventory order.
    if (inventory.full_mix)
    {
        table.rows.push_back(audio_row(*inventory.full_mix));
    }
    for (const auto& stem : inventory.stems)
    {
        table.rows.push_back(audio_row(stem));
    }
    for (const auto& midi : inventory.midi_files)
    {
        table.rows.push_back(midi_row(midi));
    }
    return table;
}

void print_inventory(const models::ProjectInventory& inventory)
{
    console::print_lines(console::table_lines(inventory_table(inventory)));
    for (const auto& warning : inventory.warnings)
    {
        console::print_labelled("Warning:", warning, Style::yellow);
    }
}

std::string bpm_text(double bpm)
{
    return fmt::format("{:.2f}", bpm);
}

void print_bpm_result(const models::BPMResult& result, const std::filesystem::path& source)
{
    console::print_lines(console::panel_lines(
        "BPM Analysis",
        {"Analysed file: " + source.filename().string(), "BPM: " + bpm_text(result.bpm),
         fmt::format("Confidence: {:.2f}", result.confidence), "Time signature: " + meter_text(result),
         fmt::format("Downbeat: {:.4f}s", result.downbeat_time),
         fmt::format("Leading silence: {:.4f}s", result.leading_silence),
         fmt::format("Beats detected: {}", result.beat_times.size()),
         fmt::format("Onsets detected: {}", result.onset_times.size())}));
}

void print_alignment(const models::AlignmentResult& alignment, const std::filesystem::path& source)
{
    console::print_lines(console::panel_lines(
        "Alignment", {fmt::format("Offset: {:.4f}s ({} samples) to beat 1 of {}", alignment.offset_seconds,
                                  alignment.offset_samples, source.filename().string()),
                      "BPM: " + bpm_text(alignment.bpm),
                      fmt::format("Samples/beat: {:.1f}", alignment.samples_per_beat)}));
}

void print_trim(double seconds, std::optional<std::int64_t> samples, std::string_view reason)
{
    if (seconds == 0.0)
    {
        console::print_labelled("  Trim applied:", fmt::format("none, {}", reason));
        return;
    }
    const std::string amount =
        samples ? fmt::format("{:.4f}s ({} samples)", seconds, *samples) : fmt::format("{:.4f}s", seconds);
    console::print_labelled("  Trim applied:", fmt::format("{}, {}", amount, reason));
}

void print_summary(const models::ProcessingManifest& manifest)
{
    console::print_blank_line();
    console::print_line("Processing complete!", Style::bold | Style::green);
    console::print_line("  Song: " + manifest.song_title);
    if (manifest.bpm)
    {
        console::print_line(fmt::format("  BPM: {} (confidence: {:.2f})", bpm_text(*manifest.bpm),
                                        manifest.bpm_confidence.value_or(0.0)));
    }
    console::print_line(fmt::format("  Stems: {}", manifest.stems.size()));
    console::print_line(fmt::format("  MIDI files: {}", manifest.midi_files.size()));
    if (!manifest.generated_stems.empty())
    {
        console::print_line(fmt::format("  Generated stems: {}", manifest.generated_stems.size()));
    }
    if (!manifest.warnings.empty())
    {
        console::print_line(fmt::format("  Warnings: {}", manifest.warnings.size()), Style::yellow);
        for (const auto& warning : manifest.warnings)
        {
            console::print_line("    - " + warning, Style::yellow);
        }
    }
}

void print_invocation_warnings(const models::FeatureInvocation& invocation, int spaces)
{
    for (const auto& warning : invocation.warnings)
    {
        // Padding an empty string to `spaces` columns makes the indent, so `spaces` must not be
        // negative. No "Warning:" label is added, unlike in `print_warning`.
        console::print_line(fmt::format("{:{}}{}", "", spaces, warning), Style::yellow);
    }
}

} // namespace ferrow::console
