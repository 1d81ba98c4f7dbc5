// Discovery of a song export folder: its files classified into a ProjectInventory.
#pragma once

#include "models/models.hpp"

#include <filesystem>

namespace ferrow::discovery
{

// Never fails for a missing folder (the inventory carries a warning instead); file-system errors
// while listing an existing folder propagate.
models::ProjectInventory discover_project(const std::filesystem::path& song_folder);

} // namespace ferrow::discovery
