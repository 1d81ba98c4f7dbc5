#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Long jobs (running the helper program, decoding a package) that must not block the message
// thread. Each job gets its own thread so that several loads can run side by side. The owner
// outlives every job: destruction waits for the running ones, so a job may use its owner freely.
class BackgroundJobs
{
public:
    BackgroundJobs() = default;
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    void start(std::function<void()> job);

    // Blocks until every job started so far has finished.
    void waitForAll();

private:
    struct Job
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinishedLocked();

    std::mutex mutex;
    std::vector<Job> jobs;
};
