/*
 * Reads single folder levels and normalizes paths for the rest of discovery. sorted_regular_files
 * filters and sorts what list_folder returns, so its callers do not depend on the file system's
 * order.
 */
#include "discovery/folder_listing.hpp"

#include <algorithm>

namespace ferrow::discovery
{

std::vector<FolderEntry> list_folder(const std::filesystem::path& folder)
{
    std::vector<FolderEntry> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::error_code unreadable; // an entry that cannot be examined counts as neither kind
        entries.push_back({entry.path(), entry.is_regular_file(unreadable), entry.is_directory(unreadable)});
    }
    return entries;
}

std::vector<std::filesystem::path> sorted_regular_files(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : list_folder(folder))
    {
        if (entry.is_regular_file)
        {
            files.push_back(entry.path);
        }
    }
    // Byte order of UTF-8 names is code-point order.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

std::filesystem::path normalized_absolute(const std::filesystem::path& path)
{
    // The ".." parts are removed from the text alone, without resolving symbolic links. "/a/b/"
    // keeps its final separator through this, so parent_path() cuts it to "/a/b"; a root has no
    // relative part and stays whole.
    auto normal = std::filesystem::absolute(path).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
    {
        normal = normal.parent_path();
    }
    return normal;
}

} // namespace ferrow::discovery
