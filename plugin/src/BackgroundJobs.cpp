/*
 * Runs each job on its own thread; start joins threads whose work has ended, and waitForAll joins
 * the rest.
 */
#include "BackgroundJobs.h"

#include <algorithm>

BackgroundJobs::~BackgroundJobs()
{
    waitForAll();
}

void BackgroundJobs::start(std::function<void()> job)
{
    const std::lock_guard<std::mutex> lock(mutex);
    joinFinishedLocked();
    // The thread and the Job entry share this flag, so it stays valid while the vector moves
    // entries.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread(
        [work = std::move(job), finished]() mutable
        {
            work();
            work = nullptr; // whatever the job holds is released before it counts as finished
            finished->store(true);
        });
    jobs.push_back({std::move(thread), std::move(finished)});
}

void BackgroundJobs::waitForAll()
{
    std::vector<Job> running;
    {
        // Joining happens after the lock is released, so a job that calls start meanwhile cannot
        // deadlock.
        const std::lock_guard<std::mutex> lock(mutex);
        running.swap(jobs);
    }
    for (auto& job : running)
        job.thread.join();
}

void BackgroundJobs::joinFinishedLocked()
{
    // Unfinished jobs move to the front, so the tail can be joined with hardly any wait.
    const auto firstFinished =
        std::partition(jobs.begin(), jobs.end(), [](const Job& job) { return !job.finished->load(); });
    for (auto it = firstFinished; it != jobs.end(); ++it)
        it->thread.join();
    jobs.erase(firstFinished, jobs.end());
}
