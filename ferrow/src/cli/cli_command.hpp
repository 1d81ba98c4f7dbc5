// What every command of the program shares: how it is registered and its common options.
#pragma once

#include "analysis/bpm_detection.hpp"
#include "models/config.hpp"
#include "models/models.hpp"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace ferrow::cli
{

// A registered command and what runs it once its options are parsed; the result is the exit status.
struct Command
{
    CLI::App* app = nullptr;
    std::function<int()> run;
};

Command add_analyze_command(CLI::App& program);
Command add_process_command(CLI::App& program);
Command add_separate_command(CLI::App& program);
Command add_report_command(CLI::App& program);
Command add_choose_stems_command(CLI::App& program);
Command add_choose_grid_anchor_command(CLI::App& program);
Command add_detect_sections_command(CLI::App& program);
Command add_repair_midi_command(CLI::App& program);
Command add_requantize_midi_command(CLI::App& program);
Command add_reseparate_command(CLI::App& program);
Command add_export_als_command(CLI::App& program);
Command add_export_sampler_command(CLI::App& program);
Command add_tui_command(CLI::App& program);

// The song folder argument, "." by default.
void add_source_dir(CLI::App& command, std::string& source, const std::string& help);

// `--output-dir` / `-o`, "processed" by default.
void add_output_dir(CLI::App& command, std::filesystem::path& output_dir, const std::string& help = "");

// The song folder made absolute (and tidied: no "." parts, no trailing separator).
std::filesystem::path absolute_folder(const std::string& source);

// The configuration of a feature command: the song folder, the output folder and defaults.
config::TavrinPrepConfig folder_config(const std::string& source, const std::filesystem::path& output_dir);

// The song's tempo from the first rhythm source that has one (analysis/rhythm_fallback.hpp), each
// source passed over printed as a warning; throws when none has one.
bpm_detection::RhythmAnalysis tempo_from_working_source(const models::ProjectInventory& inventory,
                                                        bool detect_downbeat = true);

// config.ensure_output_dirs(), saying on the console when this run waits for another one.
[[nodiscard]] files::OutputFolderLock prepare_output_dirs(const config::TavrinPrepConfig& config);

} // namespace ferrow::cli
