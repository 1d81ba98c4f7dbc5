#include "discovery/song_folder_check.hpp"

#include "discovery/discovery.hpp"
#include "discovery/discovery_names.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <system_error>
#include <vector>

namespace ferrow::discovery
{
namespace
{

namespace fs = std::filesystem;

std::string midi_found_text(const models::ProjectInventory& inventory)
{
    if (inventory.midi_files.empty())
    {
        return "";
    }
    std::vector<std::string> names;
    for (const auto& midi : inventory.midi_files)
    {
        names.push_back(midi.path.filename().string());
    }
    return fmt::format(" It holds only MIDI files: {}.", fmt::join(names, ", "));
}

} // namespace

void require_folder(const fs::path& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status))
    {
        throw SongFolderError(
            fmt::format("Song folder not found: {} does not exist; nothing was created.", folder.string()));
    }
    if (!fs::is_directory(status))
    {
        throw SongFolderError(fmt::format(
            "Not a song folder: {} is a file; pass the folder that holds the song's audio and MIDI files.",
            folder.string()));
    }
}

void require_audio(const models::ProjectInventory& inventory)
{
    if (inventory.full_mix || !inventory.stems.empty())
    {
        return;
    }
    throw SongFolderError(fmt::format("No audio files found in {}: looked for a full mix or stems ({}).{}",
                                      inventory.source_dir.string(), fmt::join(audio_extensions(), ", "),
                                      midi_found_text(inventory)));
}

void require_midi(const models::ProjectInventory& inventory)
{
    if (!inventory.midi_files.empty())
    {
        return;
    }
    throw SongFolderError(fmt::format("No MIDI files found in {}: looked for .mid and .midi files.",
                                      inventory.source_dir.string()));
}

models::ProjectInventory require_song_audio(const fs::path& folder)
{
    require_folder(folder);
    models::ProjectInventory inventory = discover_project(folder);
    require_audio(inventory);
    return inventory;
}

} // namespace ferrow::discovery
