// Folder listings for discovery and the project scan.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace ferrow::discovery
{

struct FolderEntry
{
    std::filesystem::path path;
    bool is_regular_file = false; // symbolic links count as what they point to
    bool is_directory = false;
};

// Lists a folder's direct entries in the order the file system gives them; throws
// std::filesystem::filesystem_error when the folder cannot be read.
using FolderLister = std::function<std::vector<FolderEntry>(const std::filesystem::path&)>;
std::vector<FolderEntry> list_folder(const std::filesystem::path& folder);

// The regular files of a folder in code-point order of their names.
std::vector<std::filesystem::path> sorted_regular_files(const std::filesystem::path& folder);

// Absolute, without "." or ".." components and without a trailing separator.
std::filesystem::path normalized_absolute(const std::filesystem::path& path);

} // namespace ferrow::discovery
