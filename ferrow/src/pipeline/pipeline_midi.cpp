// Step 6: every MIDI file cleaned and cut by the same trim offset as the audio.
#include "console/console.hpp"
#include "files/output_error.hpp"
#include "midi_cleanup/midi_cleanup.hpp"
#include "pipeline/output_names.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

namespace ferrow::pipeline
{
namespace
{

using progress::StepStatus;

// Turns the cleanup counts into the text notes stored with the file's manifest entry. The tempo is
// rounded to one decimal and the offset to four, so 119.96 reads as 120.0 and 0.12346 as 0.1235s.
std::vector<std::string> cleanup_notes(const models::MIDICleanupResult& result)
{
    return {fmt::format("tracks kept: {}", result.tracks_kept),
            fmt::format("tracks removed: {}", result.tracks_removed),
            fmt::format("short notes removed: {}", result.notes_removed_short),
            fmt::format("duplicate notes removed: {}", result.notes_removed_duplicate),
            fmt::format("pre-offset notes removed: {}", result.notes_removed_pre_offset),
            fmt::format("notes quantized: {}", result.notes_quantized),
            fmt::format("tempo set: {:.1f}", result.tempo_set),
            fmt::format("offset applied: {:.4f}s", result.offset_applied)};
}

// Returns the detected tempo, already adjusted by the user's settings, or the fallback. The
// missing tempo is recorded in the manifest as well as printed, so call this once per run, not
// once per file, to avoid repeated warnings.
double cleanup_tempo(PipelineRun& run)
{
    if (run.manifest.bpm)
    {
        return *run.manifest.bpm;
    }
    console::print_warning("No BPM detected, falling back to 120 BPM for MIDI cleanup", 2);
    run.add_warning("No BPM detected — MIDI cleanup used fallback of 120 BPM");
    return fallback_bpm;
}

void clean_one(PipelineRun& run, const models::DiscoveredFile& file, const std::filesystem::path& output_path,
               double tempo)
{
    const std::string name = file.path.filename().string();
    run.report("midi", StepStatus::RUNNING, name);
    try
    {
        // Uses the trim offset that align stored, the same one the audio was cut by, so notes and
        // audio keep their relative position.
        const models::MIDICleanupResult result =
            midi_cleanup::cleanup_midi(file.path, output_path, run.trim_offset, tempo, run.config);
        // Reached only when the cleanup returned, so a failed file leaves a warning but no entry,
        // and the later MIDI features don't see it. The path comes from the result, not from the
        // argument.
        run.manifest.midi_files.push_back({result.output_path, file.stem_type, false, cleanup_notes(result)});
        // Problems that did not stop the cleanup join the run's warnings next to the entry just
        // added.
        for (const auto& warning : result.warnings)
        {
            console::print_warning(warning, 2);
            run.add_warning(warning);
        }
        if (run.config.verbose)
        {
            console::print_line(fmt::format("    {} → {}", name, result.output_path.filename().string()));
            console::print_line(
                fmt::format("      Tracks: {} kept, {} removed", result.tracks_kept, result.tracks_removed));
            console::print_line(fmt::format("      Notes quantized: {}", result.notes_quantized));
        }
    }
    catch (const files::OutputLocationError&)
    {
        throw; // no later file could be written either
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("Failed to process MIDI {}: {}", name, error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
    }
}

} // namespace

void clean_midi(PipelineRun& run)
{
    // Checked before the tempo is looked up, so a song without MIDI gets no warning about a
    // fallback tempo.
    if (run.inventory.midi_files.empty())
    {
        console::print_heading("Step 6:", "No MIDI files to process.");
        run.report("midi", StepStatus::SKIPPED, "No MIDI files");
        return;
    }
    run.report("midi", StepStatus::RUNNING);
    console::print_heading("Step 6:", "Cleaning MIDI files...");
    const double tempo = cleanup_tempo(run);
    const std::vector<models::DiscoveredFile>& files = run.inventory.midi_files;
    std::vector<std::string> names;
    for (const auto& file : files)
    {
        // The name depends on the stem type alone, so two files of one type ask for the same name
        // and the second gets a number.
        names.push_back(midi_cleanup::cleaned_midi_name(file.stem_type));
    }
    names = distinct_file_names(names);
    for (std::size_t index = 0; index < files.size(); ++index)
    {
        // The deduplicated names keep the order of the files, which makes the shared index valid.
        // Files are cleaned one after another, and one that fails doesn't stop the next.
        clean_one(run, files[index], run.config.midi_dir() / names[index], tempo);
    }
    run.report("midi", StepStatus::DONE);
}

} // namespace ferrow::pipeline
