// Where the export finds its template set. ferrow ships none (a template is Live-authored content),
// so users save their own from Live and put it where these look.
#pragma once

#include "models/config.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace ferrow::als
{

// The error when no template exists in any of the places, followed by " Looked for: " and the places.
inline constexpr const char* template_not_found =
    "Ableton template not found. Provide --als-template path or place a template .als in the templates/ "
    "directory.";

// The folder of ferrow's shared files: "<prefix>/share/ferrow" for a program installed as
// "<prefix>/bin/ferrow", else the program's own folder (in a build tree, the build's ferrow
// folder). Empty when the program's path cannot be found.
std::filesystem::path installation_root();

// The places a template is looked for, in order: the configured `als_template`; the version's
// default template name in "templates" of the installation root; "Example.als" in the song folder,
// in its parent, and in the installation root (no installation places when the root is empty).
std::vector<std::filesystem::path> template_places(const config::TavrinPrepConfig& config,
                                                   const std::filesystem::path& installation_root);

// The first of the template places that is a file (a given path that does not exist is passed
// over). Throws std::runtime_error with template_not_found and every place looked at, so a user
// sees where to save the set.
std::filesystem::path find_template(const config::TavrinPrepConfig& config,
                                    const std::filesystem::path& installation_root);

} // namespace ferrow::als
