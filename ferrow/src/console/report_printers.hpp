// The console forms of discovery, tempo, alignment and a finished run, printed to the output sink.
#pragma once

#include "console/console_layout.hpp"
#include "models/models.hpp"

#include <vector>

namespace ferrow::console
{

// The table of the song's files, then each inventory warning.
void print_inventory(const models::ProjectInventory& inventory);
console::Table inventory_table(const models::ProjectInventory& inventory);

void print_bpm_result(const models::BPMResult& result);
void print_alignment(const models::AlignmentResult& alignment);

// The closing lines of a run: title, tempo, counts and every warning.
void print_summary(const models::ProcessingManifest& manifest);

// Each warning of a feature invocation on its own line in yellow, after `spaces` spaces.
void print_invocation_warnings(const models::FeatureInvocation& invocation, int spaces = 0);

} // namespace ferrow::console
