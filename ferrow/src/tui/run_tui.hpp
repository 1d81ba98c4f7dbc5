// The `tui` command: the full-screen terminal interface over discovery and the pipeline.
#pragma once

namespace ferrow::tui
{

// Runs the interface until it exits; afterwards, when processing handed back an output folder,
// prints an empty line and "Output directory: {path}". Returns the program's exit status.
int run_tui();

} // namespace ferrow::tui
