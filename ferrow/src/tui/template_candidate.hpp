// The template the export checkbox fills in when it is turned on with a blank template field.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace ferrow::tui
{

using FileExists = std::function<bool(const std::filesystem::path&)>;

// The first existing file of: the Live 12 default template in "templates" of ferrow's installation
// root; when a source folder is given, "Example.als" in it and then in its parent; "Example.als" in the
// installation root. An empty `source_folder` or `installation_root` skips its places.
std::optional<std::filesystem::path> template_candidate(const std::filesystem::path& source_folder,
                                                        const std::filesystem::path& installation_root,
                                                        const FileExists& exists);

// Whether `path` is a regular file; never throws.
bool is_regular_file(const std::filesystem::path& path);

} // namespace ferrow::tui
