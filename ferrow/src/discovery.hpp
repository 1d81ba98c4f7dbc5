// Discovery of a song export folder (its files classified into a ProjectInventory) and the search
// of a folder tree for song folders.
#pragma once

#include "folder_listing.hpp"
#include "models.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace ferrow::discovery
{

// Never fails for a missing folder (the inventory carries a warning instead); file-system errors
// while listing an existing folder propagate.
models::ProjectInventory discover_project(const std::filesystem::path& song_folder);

struct FoundProject
{
    std::filesystem::path folder;
    std::string song_title;

    bool operator==(const FoundProject&) const = default;
};

// Song folders below `root` (itself included) down to `max_depth` levels, parents before their
// subfolders. Folders that cannot be read for lack of permission count as no project.
std::vector<FoundProject> scan_for_projects(const std::filesystem::path& root, int max_depth = 5,
                                            const FolderLister& lister = list_folder);

} // namespace ferrow::discovery
