// One run per output folder at a time. Two runs writing one folder would rename their files over
// each other's and clear each other's partial files, leaving a mix of both; so a run holds a lock on
// the output folder itself (no lock file that a crashed run could leave behind) from before it
// clears stale partial files until it ends. The kernel drops the lock when the holder exits or is
// killed, so a waiting run never waits for a dead one.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace ferrow::files
{

class OutputFolderLock
{
public:
    // Holds nothing: the lock of a run that writes nothing (a dry run).
    OutputFolderLock() = default;

    // Creates `folder` when it is missing (as create_output_folder, with its errors) and locks it.
    // When another process holds it, calls `on_wait` once and waits until that run ends; on a file
    // system that has no locks the run goes on without one. Within this process the lock is shared:
    // a command that runs the pipeline and then exports locks the folder twice without waiting for
    // itself.
    OutputFolderLock(const std::filesystem::path& folder, const std::function<void()>& on_wait);

    bool holds() const { return held_ != nullptr; }

    struct Held;

private:
    std::shared_ptr<Held> held_;
};

} // namespace ferrow::files
