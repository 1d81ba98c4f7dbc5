// Calls handed from worker threads to the UI thread, which runs them between its own events. Widgets
// are reached only this way: the terminal toolkit's own event queue is not thread-safe.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace ferrow::tui
{

class UiTaskQueue
{
public:
    using Task = std::function<void()>;

    // Any thread: queues `task` and returns.
    void post(Task task);

    // A worker thread: queues `task` and returns once the UI thread has run it. The UI thread must not
    // block on this worker meanwhile without running the queue (see run_pending_until).
    void post_and_wait(Task task);

    // The UI thread: runs every task queued so far; returns how many ran.
    std::size_t run_pending();

    // The UI thread: runs tasks as they arrive until `done` holds, e.g. while waiting for a worker
    // that may itself be waiting for the UI thread.
    void run_pending_until(const std::function<bool()>& done);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Task> tasks_;
};

} // namespace ferrow::tui
