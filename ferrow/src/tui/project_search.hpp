// The recursive search for song folders below the source folder, on a worker thread of its own so
// the screen stays responsive on a large tree. One search at a time: a second request while one runs
// is refused.
#pragma once

#include "discovery/project_scan.hpp"
#include "tui/ui_task_queue.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ferrow::tui
{

class ProjectSearch
{
public:
    using Log = std::function<void(const std::string&)>;
    using Found = std::function<void(const std::vector<discovery::FoundProject>&)>;

    explicit ProjectSearch(UiTaskQueue& queue) : queue_(queue) {}
    ~ProjectSearch(); // waits for a search still going
    ProjectSearch(const ProjectSearch&) = delete;
    ProjectSearch& operator=(const ProjectSearch&) = delete;

    // UI thread. Returns false, doing nothing, while a search runs. Otherwise searches `folder`; `log`
    // receives "Scanning for projects in {folder}..." and any error, `found` the projects; both are
    // called on the UI thread.
    bool start(const std::filesystem::path& folder, Log log, Found found);

private:
    UiTaskQueue& queue_;
    bool running_ = false;
    std::thread worker_;
};

} // namespace ferrow::tui
