// What the screens' tables show, as rows of cell texts built from the records alone.
#pragma once

#include "models/models.hpp"
#include "pipeline/progress.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

using Row = std::vector<std::string>;

// The inventory table: the full mix, the stems, then the MIDI files, under the columns "#", "Role",
// "Type", "Filename", "SR", "Ch" and "Duration". An absent or zero number shows as "-".
std::vector<Row> inventory_rows(const models::ProjectInventory& inventory);

// Whether a scan found anything to process: a full mix, a stem or a MIDI file.
bool has_project_files(const models::ProjectInventory& inventory);

// The log lines after a scan: each inventory warning, the file counts and, when known, the song.
std::vector<std::string> scan_summary(const models::ProjectInventory& inventory);

// "[ ]", "[>>]", "[ok]", "[--]" or "[!!]".
std::string_view status_icon(progress::StepStatus status);

// Empty before the step started, else its seconds with one decimal: "12.3s".
std::string format_elapsed(const progress::PipelineStep& step, double now);

// The step table's five cells: number, label, status icon, time and detail.
Row step_row(const progress::PipelineStep& step, double now);

// The four result tables of a finished run.
struct ResultTables
{
    std::vector<Row> stems;    // "File", "Type", "Generated", "Steps"
    std::vector<Row> midi;     // "File", "Steps"
    std::vector<Row> features; // "Feature", "Mode", "Confidence", "Recommendation"
    std::vector<Row> warnings; // "Warning"
};

ResultTables result_tables(const models::ProcessingManifest& manifest);

} // namespace ferrow::tui
