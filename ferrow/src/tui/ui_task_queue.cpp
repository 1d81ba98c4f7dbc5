/*
 * Keeps calls from several threads in one locked queue and runs them, oldest first, on the thread
 * that calls `run_pending`.
 */
#include "tui/ui_task_queue.hpp"

#include <chrono>
#include <future>
#include <memory>

namespace ferrow::tui
{

void UiTaskQueue::post(Task task)
{
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    arrived_.notify_all();
}

void UiTaskQueue::post_and_wait(Task task)
{
    // Shared because `std::function` needs a copyable callable and a promise can only be moved.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    post(
        [task = std::move(task), ran]
        {
            task();
            ran->set_value();
        });
    done.wait();
}

std::size_t UiTaskQueue::run_pending()
{
    std::deque<Task> ready;
    {
        const std::lock_guard lock(mutex_);
        // Taking the whole queue frees the lock before any task runs, so a task may post another;
        // that one waits for the next pass.
        ready.swap(tasks_);
    }
    for (Task& task : ready)
    {
        task();
    }
    return ready.size();
}

void UiTaskQueue::run_pending_until(const std::function<bool()>& done)
{
    while (run_pending() > 0 || !done())
    {
        std::unique_lock lock(mutex_);
        // The 10 ms limit matters because `done` can become true without a task arriving to wake
        // this wait.
        arrived_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !tasks_.empty(); });
    }
}

} // namespace ferrow::tui
