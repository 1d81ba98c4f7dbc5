/*
 * Scans on a worker thread and hands everything it has to say to the task queue. running_ needs no
 * lock: it is read and written in start() and in the posted tasks, which run on the UI thread,
 * never in the worker itself.
 */
#include "tui/project_search.hpp"

#include <exception>

namespace ferrow::tui
{

ProjectSearch::~ProjectSearch()
{
    if (worker_.joinable())
    {
        worker_.join();
    }
}

bool ProjectSearch::start(const std::filesystem::path& folder, Log log, Found found)
{
    if (running_)
    {
        return false;
    }
    // A thread that has ended still counts as joinable, and assigning to a joinable std::thread
    // ends the program.
    if (worker_.joinable())
    {
        worker_.join(); // the previous search has handed over its result already
    }
    running_ = true;
    worker_ = std::thread(
        [this, folder, log = std::move(log), found = std::move(found)]
        {
            queue_.post([log, folder] { log("Scanning for projects in " + folder.string() + "..."); });
            try
            {
                std::vector<discovery::FoundProject> projects = discovery::scan_for_projects(folder);
                queue_.post(
                    [this, found, projects = std::move(projects)]
                    {
                        // Cleared before the callback, so found may start the next search itself.
                        running_ = false;
                        found(projects);
                    });
            }
            catch (const std::exception& error)
            {
                queue_.post(
                    [this, log, message = std::string(error.what())]
                    {
                        running_ = false;
                        log("Error scanning for projects: " + message);
                    });
            }
        });
    return true;
}

} // namespace ferrow::tui
