// The `tui` command: the full-screen terminal interface over discovery and the pipeline.
#pragma once

#include <filesystem>
#include <optional>

namespace ferrow::tui
{

// Runs the interface until it exits, started in `folder` (scanned at once) or else in the current
// folder; afterwards, when processing handed back an output folder, prints an empty line and
// "Output directory: {path}". Returns the program's exit status.
int run_tui(const std::optional<std::filesystem::path>& folder = std::nullopt);

} // namespace ferrow::tui
