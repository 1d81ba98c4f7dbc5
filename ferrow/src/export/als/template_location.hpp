// Where the export finds its template set. ferrow ships none (a template is Live-authored content),
// so users save their own from Live and put it where these look.
#pragma once

#include "models/config.hpp"

#include <filesystem>
#include <optional>

namespace ferrow::als
{

// The error when no template exists in any of the places.
inline constexpr const char* template_not_found =
    "Ableton template not found. Provide --als-template path or place a template .als in the templates/ "
    "directory.";

// The folder of ferrow's shared files: "<prefix>/share/ferrow" for a program installed as
// "<prefix>/bin/ferrow", else the program's own folder (in a build tree, the build's ferrow
// folder). Empty when the program's path cannot be found.
std::filesystem::path installation_root();

// The first file that exists of: the configured `als_template` (a given path that does not exist
// is passed over); the version's default template name in "templates" of the installation root;
// "Example.als" in the song folder, in its parent, and in the installation root. Throws
// std::runtime_error(template_not_found) when there is none.
std::filesystem::path find_template(const config::TavrinPrepConfig& config,
                                    const std::filesystem::path& installation_root);

} // namespace ferrow::als
