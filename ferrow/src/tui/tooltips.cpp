#include "tui/tooltips.hpp"

#include <algorithm>

namespace ferrow::tui
{

const std::array<Tooltip, 26> TOOLTIPS{{
    {"source-dir", "Path to the directory containing Tavrin AI export files. Expects numbered WAV stems (0 "
                   "Song.wav, 1 Drums.wav, ...) and MIDI files."},
    {"scan", "Scan the source directory for Tavrin export files (F5). If no project files are found, "
             "automatically scans subdirectories."},
    {"find-projects", "Recursively scan for nested project folders. Select a found project to set it as the "
                      "source directory."},
    {"process", "Run the full preprocessing pipeline (F9). Detects BPM, aligns to grid, normalizes audio, "
                "cleans MIDI."},
    {"target-sr", "Target sample rate (Hz) for output audio. 48000 is standard for Ableton Live."},
    {"quantize-grid",
     "MIDI quantization grid (e.g. 1/16, 1/8, 1/32). Finer grids preserve more timing nuance."},
    {"min-note-ms",
     "Minimum MIDI note duration (ms). Shorter notes are removed to eliminate glitch artifacts."},
    {"dry-run", "Preview mode — show what would be done without writing any files."},
    {"verbose", "Show detailed per-file progress and intermediate processing steps."},
    {"skip-existing", "Skip files that already exist in the output directory."},
    {"force", "Overwrite existing output files without prompting."},
    {"separate-missing",
     "Run AI stem separation (Demucs) on the full mix to generate missing stems. Requires "
     "separation backend."},
    {"choose-stems",
     "Compare original vs AI-generated stems. Recommends the better version based on energy and "
     "spectral analysis."},
    {"choose-grid-anchor", "Analyze grid anchor candidates for ambiguous intros. Finds the best downbeat "
                           "alignment point."},
    {"detect-sections",
     "Detect arrangement sections (intro, verse, chorus, etc.) using spectral segmentation."},
    {"repair-midi", "Conservative MIDI repair — detects key, flags out-of-key notes, fixes stacked chords, "
                    "removes ghost notes."},
    {"requantize-midi", "Feel-based MIDI requantization. Re-snaps notes to grid while preserving groove."},
    {"reseparate", "Re-run AI stem separation. Useful to retry with different settings."},
    {"apply-features", "Write advanced feature changes to output files. Without this, features only print "
                       "analysis."},
    {"requantize-mode", "Light = gentle nudge, Strict = hard snap, Swing = add swing feel, Triplet = triplet "
                        "grid."},
    {"export-als", "Generate an Ableton Live Set (.als) from processed output. Experimental."},
    {"export-sampler", "Build the Tavrin Sampler package (clips, banks and manifest) in processed/sampler. "
                       "Detects sections too."},
    {"als-template", "Path to Ableton .als template. Auto-detected from templates/ directory if left blank."},
    {"inventory", "File inventory — audio stems and MIDI discovered by scan."},
    {"pipeline-log", "Live processing log with real-time pipeline output."},
    {"projects-table", "Projects found by recursive scan. Click a row to select that project."},
}};

// The returned view points at a string literal, so it stays valid for the whole run and the caller
// need not copy it.
std::string_view tooltip_for(std::string_view widget)
{
    // A linear search is enough for a table this small, and the entries can stay in the order that
    // reads best. Were an identifier listed twice, the first entry would win.
    const auto found = std::find_if(TOOLTIPS.begin(), TOOLTIPS.end(),
                                    [widget](const Tooltip& tooltip) { return tooltip.widget == widget; });
    // The end iterator must not be dereferenced, so the missing case is settled before the text is
    // read.
    return found == TOOLTIPS.end() ? std::string_view{} : found->text;
}

} // namespace ferrow::tui
