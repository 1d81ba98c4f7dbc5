/*
 * Lists the places where a template may lie, most wanted first, and returns the first one the
 * caller's check accepts. The search itself asks only `exists`, so it can run without real files.
 */
#include "tui/template_candidate.hpp"

#include "export/als/track_catalog.hpp"

#include <system_error>
#include <vector>

namespace ferrow::tui
{

namespace fs = std::filesystem;

std::optional<fs::path> template_candidate(const fs::path& source_folder, const fs::path& installation_root,
                                           const FileExists& exists)
{
    constexpr std::int64_t live_version = 12;
    std::vector<fs::path> candidates;
    if (!installation_root.empty())
    {
        candidates.push_back(installation_root / "templates" / als::default_template_name(live_version));
    }
    if (!source_folder.empty())
    {
        candidates.push_back(source_folder / "Example.als");
        // For a source folder `/music/song` this is `/music/Example.als`, one template for several
        // sibling projects.
        candidates.push_back(source_folder.parent_path() / "Example.als");
    }
    if (!installation_root.empty())
    {
        candidates.push_back(installation_root / "Example.als");
    }
    for (const fs::path& candidate : candidates)
    {
        if (exists(candidate))
        {
            return candidate;
        }
    }
    return std::nullopt;
}

bool is_regular_file(const fs::path& path)
{
    // With an error code, a missing or unreachable path gives false instead of an exception.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace ferrow::tui
