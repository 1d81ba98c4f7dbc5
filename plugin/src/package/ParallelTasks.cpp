#include "package/ParallelTasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace ParallelTasks
{
unsigned int threadsFor(int taskCount)
{
    constexpr unsigned int mostThreads = 8;
    const auto cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned int>(
        std::clamp(taskCount, 1, static_cast<int>(std::min(cores, mostThreads))));
}

int runUntilFirstFailure(int taskCount, unsigned int threadCount, const std::function<bool(int)>& task)
{
    std::vector<std::exception_ptr> thrown(static_cast<size_t>(std::max(taskCount, 0)));
    std::atomic<int> nextTask{0};
    std::atomic<int> firstFailure{taskCount};

    const auto noteFailure = [&](int index)
    {
        auto lowest = firstFailure.load();
        while (index < lowest && !firstFailure.compare_exchange_weak(lowest, index))
        {
        }
    };
    const auto work = [&]
    {
        for (auto index = nextTask++; index < taskCount && index < firstFailure.load(); index = nextTask++)
        {
            try
            {
                if (!task(index))
                    noteFailure(index);
            }
            catch (...)
            {
                thrown[static_cast<size_t>(index)] = std::current_exception();
                noteFailure(index);
            }
        }
    };

    const auto helperCount =
        std::min(std::max(threadCount, 1u), static_cast<unsigned int>(std::max(taskCount, 1))) - 1;
    std::vector<std::thread> helpers;
    // Made before any thread starts, so that nothing below can throw while one runs unjoined.
    helpers.reserve(helperCount);
    try
    {
        for (unsigned int t = 0; t < helperCount; ++t)
            helpers.emplace_back(work);
    }
    catch (const std::system_error&)
    {
        // Fewer threads than asked for only makes the work take longer.
    }
    work();
    for (auto& helper : helpers)
        helper.join();

    const auto failed = firstFailure.load();
    if (failed >= taskCount)
        return -1;
    if (thrown[static_cast<size_t>(failed)] != nullptr)
        std::rethrow_exception(thrown[static_cast<size_t>(failed)]);
    return failed;
}
} // namespace ParallelTasks
