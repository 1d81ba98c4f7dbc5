// Discovery of a song export folder: its files classified into a ProjectInventory.
#pragma once

#include "models/models.hpp"

#include <filesystem>
#include <optional>

namespace ferrow::discovery
{

// Never fails for a missing folder (the inventory carries a warning instead); file-system errors
// while listing an existing folder propagate.
models::ProjectInventory discover_project(const std::filesystem::path& song_folder);

// The audio that stands for the whole song: the full mix, or else the first stem; none without audio.
std::optional<std::filesystem::path> main_audio_file(const models::ProjectInventory& inventory);

} // namespace ferrow::discovery
