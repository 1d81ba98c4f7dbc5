// The `process` command's whole run: discovery, output folders, tempo and alignment, audio, MIDI,
// stem separation, optional features and reports, reported on the console and to a callback.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"
#include "pipeline/progress.hpp"

namespace ferrow::pipeline
{

// Returns the manifest it built, whether or not it was written. Per-file and per-step failures
// become manifest warnings; errors while listing the song folder escape, and so does a fault of the
// output location in any step (files::OutputLocationError: the output folders cannot be created, the
// disk is full or read-only), which ends the run at once since no later file could be written.
models::ProcessingManifest run_pipeline(const config::TavrinPrepConfig& config,
                                        const progress::ProgressCallback& on_progress = {});

} // namespace ferrow::pipeline
