#include "tui/table_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ferrow::tui
{
namespace
{

using models::to_string;

// Shows zero like a missing value: 187.456 with "{:.2f}s" gives "187.46s", but 0.0 gives "-".
template <typename Number>
std::string number_or_dash(const std::optional<Number>& number, std::string_view format = "{}")
{
    if (!number || *number == Number{0})
    {
        return "-";
    }
    // The format is a run-time argument, which fmt accepts only through fmt::runtime; a malformed
    // one throws here instead of failing to compile.
    return fmt::format(fmt::runtime(format), *number);
}

Row audio_row(const models::DiscoveredFile& file)
{
    return {number_or_dash(file.track_number),
            std::string(to_string(file.role)),
            std::string(to_string(file.stem_type)),
            file.path.filename().string(),
            number_or_dash(file.sample_rate),
            number_or_dash(file.channels),
            number_or_dash(file.duration_seconds, "{:.2f}s")};
}

// Fills the same seven cells as audio_row(), since both kinds of row share one inventory table.
Row midi_row(const models::DiscoveredFile& file)
{
    return {"-", std::string(to_string(file.role)), "-", file.path.filename().string(), "-", "-", "-"};
}

std::string first_steps(const std::vector<std::string>& steps, std::size_t count)
{
    // Clamped to the list's length, as an iterator past the end would be undefined: two steps with
    // a count of 3 give both, five give the first three with no sign of the rest.
    const auto end = steps.begin() + static_cast<std::ptrdiff_t>(std::min(count, steps.size()));
    return fmt::format("{}", fmt::join(steps.begin(), end, ", "));
}

// The flag is a parameter because result_tables() marks everything in generated_stems as
// generated, whatever the file's own was_generated says.
Row stem_row(const models::ProcessedFile& file, bool generated)
{
    return {file.output_path.filename().string(), std::string(to_string(file.stem_type)),
            generated ? "yes" : "", first_steps(file.processing_steps, 3)};
}

// The sampler export names its manifest first, the file to load into the plug-in, so that a narrow
// column cuts the counts rather than the path.
std::string recommendation_text(const models::FeatureInvocation& feature)
{
    const std::string text = feature.recommendation.value_or("");
    if (feature.feature != "export_sampler" || feature.output_files.empty())
    {
        return text;
    }
    const std::string manifest = feature.output_files.front().string();
    return text.empty() ? manifest : fmt::format("{} ({})", manifest, text);
}

Row feature_row(const models::FeatureInvocation& feature)
{
    return {feature.feature, feature.mode,
            feature.confidence ? fmt::format("{:.2f}", *feature.confidence) : std::string(),
            recommendation_text(feature)};
}

} // namespace

std::vector<Row> inventory_rows(const models::ProjectInventory& inventory)
{
    std::vector<Row> rows;
    if (inventory.full_mix)
    {
        rows.push_back(audio_row(*inventory.full_mix));
    }
    for (const auto& stem : inventory.stems)
    {
        rows.push_back(audio_row(stem));
    }
    for (const auto& midi : inventory.midi_files)
    {
        rows.push_back(midi_row(midi));
    }
    return rows;
}

bool has_project_files(const models::ProjectInventory& inventory)
{
    return inventory.full_mix || !inventory.stems.empty() || !inventory.midi_files.empty();
}

std::vector<std::string> scan_summary(const models::ProjectInventory& inventory)
{
    std::vector<std::string> lines;
    for (const auto& warning : inventory.warnings)
    {
        lines.push_back("Warning: " + warning);
    }
    // The full mix is held apart from the stems, so seven stems and a full mix count as 8 audio
    // files.
    const std::size_t audio_count = inventory.stems.size() + (inventory.full_mix ? 1 : 0);
    lines.push_back(
        fmt::format("Scanned: {} audio files, {} MIDI files", audio_count, inventory.midi_files.size()));
    if (!inventory.song_title.empty())
    {
        lines.push_back("Song: " + inventory.song_title);
    }
    return lines;
}

std::string_view status_icon(progress::StepStatus status)
{
    using progress::StepStatus;
    switch (status)
    {
    case StepStatus::PENDING:
        return "[ ]";
    case StepStatus::RUNNING:
        return "[>>]";
    case StepStatus::DONE:
        return "[ok]";
    case StepStatus::SKIPPED:
        return "[--]";
    case StepStatus::ERROR:
        return "[!!]";
    }
    // Reached only by a value outside the cases above, which then looks like a pending step.
    return "[ ]";
}

// The caller supplies the time, so one clock reading can serve a whole table; 12.34 seconds become
// "12.3s", and a step without an elapsed time gets an empty cell.
std::string format_elapsed(const progress::PipelineStep& step, double now)
{
    const std::optional<double> elapsed = step.elapsed(now);
    return elapsed ? fmt::format("{:.1f}s", *elapsed) : std::string();
}

Row step_row(const progress::PipelineStep& step, double now)
{
    return {std::to_string(step.number), step.label, std::string(status_icon(step.status)),
            format_elapsed(step, now), step.detail};
}

ResultTables result_tables(const models::ProcessingManifest& manifest)
{
    ResultTables tables;
    for (const auto& stem : manifest.stems)
    {
        tables.stems.push_back(stem_row(stem, stem.was_generated));
    }
    // These follow the manifest's other stems in the same table, so the first tab lists both
    // groups.
    for (const auto& stem : manifest.generated_stems)
    {
        tables.stems.push_back(stem_row(stem, true));
    }
    for (const auto& midi : manifest.midi_files)
    {
        tables.midi.push_back({midi.output_path.filename().string(), first_steps(midi.processing_steps, 4)});
    }
    for (const auto& feature : manifest.features_invoked)
    {
        tables.features.push_back(feature_row(feature));
    }
    for (const auto& warning : manifest.warnings)
    {
        tables.warnings.push_back({warning});
    }
    return tables;
}

} // namespace ferrow::tui
