#include "cli/cli_command.hpp"

#include "analysis/rhythm_fallback.hpp"
#include "analysis/song_pass.hpp"
#include "console/console.hpp"

namespace ferrow::cli
{

void add_source_dir(CLI::App& command, std::string& source, const std::string& help)
{
    command.add_option("source_dir", source, help)->capture_default_str();
}

void add_output_dir(CLI::App& command, std::filesystem::path& output_dir, const std::string& help)
{
    command.add_option("-o,--output-dir", output_dir, help)->default_str(output_dir.string());
}

std::filesystem::path absolute_folder(const std::string& source)
{
    std::filesystem::path folder = std::filesystem::absolute(source).lexically_normal();
    // Normalising "/songs/demo/." leaves "/songs/demo/", whose file name is empty; its parent path
    // is "/songs/demo". The root "/" has no relative part and is kept as it is.
    if (!folder.has_filename() && folder.has_relative_path())
    {
        folder = folder.parent_path();
    }
    return folder;
}

// Makes only the song folder absolute; the output folder is stored exactly as given.
config::TavrinPrepConfig folder_config(const std::string& source, const std::filesystem::path& output_dir)
{
    config::TavrinPrepConfig config;
    config.source_dir = absolute_folder(source);
    config.output_dir = output_dir;
    return config;
}

bpm_detection::RhythmAnalysis tempo_from_working_source(const models::ProjectInventory& inventory,
                                                        bool detect_downbeat)
{
    // The rhythm source and the full mix (for the harmony cue of beat 1) are read side by side.
    const bpm_detection::SongPass pass =
        bpm_detection::read_song(inventory, /*every_file=*/false, detect_downbeat);
    return bpm_detection::analyze_working_rhythm(
        inventory, detect_downbeat, [](const std::string& warning) { console::print_warning(warning); },
        &pass);
}

files::OutputFolderLock prepare_output_dirs(const config::TavrinPrepConfig& config)
{
    return config.ensure_output_dirs([&]
                                     { console::print_waiting_for_folder(config.resolved_output_dir()); });
}

} // namespace ferrow::cli
