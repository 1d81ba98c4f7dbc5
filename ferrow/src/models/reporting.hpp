// The report writer: JSON files in the reports folder, two-space indented, ASCII only (every other
// character escaped as \u, above U+FFFF as a surrogate pair), without a final newline.
#pragma once

#include "models/config.hpp"
#include "models/model_json.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <string>

namespace ferrow::reporting
{

// The exact text the report writer puts in a file.
std::string report_text(const models::Json& data);

// Writes `data` as `file_name` into the reports folder, creating the folder; returns the file's path.
std::filesystem::path write_json_report(const models::Json& data, const std::string& file_name,
                                        const config::TavrinPrepConfig& config);

std::filesystem::path write_manifest(const models::ProcessingManifest& manifest,
                                     const config::TavrinPrepConfig& config);

// Reads a manifest written by an earlier run. Unreadable files, malformed JSON and invalid fields
// raise std::runtime_error naming the file (and the field).
models::ProcessingManifest read_manifest(const std::filesystem::path& path);

} // namespace ferrow::reporting
