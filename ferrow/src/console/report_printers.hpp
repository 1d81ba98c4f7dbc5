// The console forms of discovery, tempo, alignment and a finished run, printed to the output sink.
#pragma once

#include "console/console_layout.hpp"
#include "models/models.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::console
{

// The table of the song's files, then each inventory warning.
void print_inventory(const models::ProjectInventory& inventory);
console::Table inventory_table(const models::ProjectInventory& inventory);

// A tempo as a producer types it into the project: two decimals, so 127.96 is not shown as 128.0.
std::string bpm_text(double bpm);

// The tempo panel and the alignment panel of one analysed file (`source`, named in both): the
// leading silence and the offset to beat 1 are that file's, not the trim the run applies.
void print_bpm_result(const models::BPMResult& result, const std::filesystem::path& source);
void print_alignment(const models::AlignmentResult& alignment, const std::filesystem::path& source);

// "Trim applied: {seconds:.4f}s ({samples} samples), {reason}", without the samples when there are
// none, or "Trim applied: none, {reason}" for no trim: the offset every file was really cut by.
void print_trim(double seconds, std::optional<std::int64_t> samples, std::string_view reason);

// The closing lines of a run: title, tempo, counts and every warning.
void print_summary(const models::ProcessingManifest& manifest);

// Each warning of a feature invocation on its own line in yellow, after `spaces` spaces.
void print_invocation_warnings(const models::FeatureInvocation& invocation, int spaces = 0);

} // namespace ferrow::console
