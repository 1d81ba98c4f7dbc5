#include "export/als/template_location.hpp"

#include "export/als/track_catalog.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace ferrow::als
{
namespace
{

namespace fs = std::filesystem;

fs::path program_path()
{
#ifdef __APPLE__
    std::array<char, 4096> buffer{};
    auto size = static_cast<std::uint32_t>(buffer.size());
    // A non-zero result means the path does not fit the buffer; the empty path returned then leads
    // to an empty installation root.
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
    {
        return {};
    }
    std::error_code error;
    // Resolves symbolic links, so a program started through a link finds the shared files next to
    // its real location.
    const fs::path resolved = fs::canonical(buffer.data(), error);
    return error ? fs::path(buffer.data()) : resolved;
#else
    std::error_code error;
    const fs::path resolved = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path{} : resolved;
#endif
}

bool is_file(const fs::path& path)
{
    // The error_code overload does not throw, so a place that cannot be examined counts as having
    // no template and the search goes on.
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

} // namespace

fs::path installation_root()
{
    const fs::path program_folder = program_path().parent_path();
    if (program_folder.filename() == "bin")
    {
        return program_folder.parent_path() / "share" / "ferrow";
    }
    return program_folder;
}

std::vector<fs::path> template_places(const config::TavrinPrepConfig& config, const fs::path& root)
{
    std::vector<fs::path> candidates;
    if (config.als_template)
    {
        candidates.push_back(*config.als_template);
    }
    if (!root.empty())
    {
        candidates.push_back(root / "templates" / default_template_name(config.ableton_version));
    }
    candidates.push_back(config.source_dir / "Example.als");
    candidates.push_back(config.source_dir.parent_path() / "Example.als");
    if (!root.empty())
    {
        candidates.push_back(root / "Example.als");
    }
    return candidates;
}

fs::path find_template(const config::TavrinPrepConfig& config, const fs::path& root)
{
    std::string looked_for;
    for (const fs::path& candidate : template_places(config, root))
    {
        if (is_file(candidate))
        {
            return fs::absolute(candidate);
        }
        looked_for += (looked_for.empty() ? " Looked for: " : ", ") + fs::absolute(candidate).string();
    }
    throw std::runtime_error(template_not_found + looked_for);
}

} // namespace ferrow::als
