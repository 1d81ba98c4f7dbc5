/*
 * Keeps one process-wide pointer to the live footprint, so that code deep inside the writers can
 * report what it created without being handed the object. The constructor sets the pointer, the
 * destructor clears it, and the two note functions append through it or do nothing while it is
 * null. One mutex guards the pointer and both lists.
 */
#include "files/run_footprint.hpp"

#include <algorithm>
#include <mutex>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;

// Files are noted from several threads at once (the audio step runs ffmpeg in parallel).
std::mutex live_mutex;
RunFootprint* live = nullptr;

std::size_t depth(const fs::path& path)
{
    return static_cast<std::size_t>(std::distance(path.begin(), path.end()));
}

} // namespace

RunFootprint::RunFootprint()
{
    const std::lock_guard lock(live_mutex);
    live = this;
}

RunFootprint::~RunFootprint()
{
    const std::lock_guard lock(live_mutex);
    // A footprint made later may have taken the pointer over, and then it must stay.
    if (live == this)
        live = nullptr;
}

void RunFootprint::take_back()
{
    const std::lock_guard lock(live_mutex);
    std::error_code ignored;
    for (const fs::path& file : files_)
        fs::remove(file, ignored);
    // With a and a/b noted, a/b (depth 2) goes first, which can leave a (depth 1) empty in time
    // for its own check.
    std::stable_sort(folders_.begin(), folders_.end(),
                     [](const fs::path& a, const fs::path& b) { return depth(a) > depth(b); });
    for (const fs::path& folder : folders_)
    {
        if (fs::is_empty(folder, ignored))
            fs::remove(folder, ignored);
    }
    files_.clear();
    folders_.clear();
}

void note_created_folder(const fs::path& folder)
{
    const std::lock_guard lock(live_mutex);
    if (live)
        live->folders_.push_back(folder);
}

void note_created_file(const fs::path& file)
{
    const std::lock_guard lock(live_mutex);
    if (live)
        live->files_.push_back(file);
}

} // namespace ferrow::files
