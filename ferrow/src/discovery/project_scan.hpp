// The search of a folder tree for song export folders.
#pragma once

#include "discovery/folder_listing.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace ferrow::discovery
{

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
