#include "package/ParallelTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
// Which tasks ran, safe to note from several threads.
struct RanTasks
{
    void note(int index)
    {
        const std::scoped_lock lock(mutex);
        indices.insert(index);
    }
    std::mutex mutex;
    std::multiset<int> indices;
};
} // namespace

TEST(ParallelTasks, TheLowestFailureWinsWhateverTheThreadsFinishFirst)
{
    struct Case
    {
        int taskCount;
        std::set<int> failing;
        int expected;
    };
    const std::vector<Case> cases = {{64, {}, -1},        {64, {0}, 0}, {64, {63}, 63}, {64, {40, 7}, 7},
                                     {64, {5, 6, 50}, 5}, {1, {0}, 0},  {0, {}, -1},    {3, {2, 1}, 1}};
    for (const unsigned int threads : {1u, 3u, 8u})
        for (const auto& c : cases)
        {
            RanTasks ran;
            const auto failed = ParallelTasks::runUntilFirstFailure(c.taskCount, threads,
                                                                    [&](int index)
                                                                    {
                                                                        ran.note(index);
                                                                        // Later tasks finish first.
                                                                        if (index < 8)
                                                                            std::this_thread::yield();
                                                                        return c.failing.count(index) == 0;
                                                                    });
            EXPECT_EQ(failed, c.expected) << c.taskCount << " tasks on " << threads << " threads";
            const auto last = c.expected < 0 ? c.taskCount - 1 : c.expected;
            for (int index = 0; index <= last; ++index)
                EXPECT_EQ(ran.indices.count(index), 1u)
                    << "task " << index << " of " << c.taskCount << " on " << threads << " threads";
            EXPECT_LE(ran.indices.size(), static_cast<size_t>(c.taskCount));
        }
}

TEST(ParallelTasks, TasksPastAFailureAreSkipped)
{
    // One thread goes in order, so nothing after the failing task may start.
    RanTasks ran;
    EXPECT_EQ(ParallelTasks::runUntilFirstFailure(100, 1,
                                                  [&](int index)
                                                  {
                                                      ran.note(index);
                                                      return index != 10;
                                                  }),
              10);
    EXPECT_EQ(ran.indices.size(), 11u);
}

TEST(ParallelTasks, TheLowestFailingTasksExceptionReachesTheCaller)
{
    const auto run = [](int throwing, int returningFalse)
    {
        return ParallelTasks::runUntilFirstFailure(32, 4,
                                                   [=](int index)
                                                   {
                                                       if (index == throwing)
                                                           throw std::runtime_error("task " +
                                                                                    std::to_string(index));
                                                       return index != returningFalse;
                                                   });
    };
    try
    {
        run(9, 20);
        FAIL() << "the exception of task 9 was lost";
    }
    catch (const std::runtime_error& thrown)
    {
        EXPECT_STREQ(thrown.what(), "task 9");
    }
    EXPECT_EQ(run(20, 9), 9) << "a later task's exception gives way to an earlier failure";
    EXPECT_THROW(run(0, -1), std::runtime_error);
}

TEST(ParallelTasks, ThreadsForFollowTheWork)
{
    EXPECT_EQ(ParallelTasks::threadsFor(0), 1u);
    EXPECT_EQ(ParallelTasks::threadsFor(1), 1u);
    EXPECT_LE(ParallelTasks::threadsFor(3), 3u);
    EXPECT_GE(ParallelTasks::threadsFor(64), 1u);
    EXPECT_LE(ParallelTasks::threadsFor(64), 8u);
}

TEST(ParallelTasks, EveryThreadWorksWhenThereIsEnoughToDo)
{
    std::mutex mutex;
    std::set<std::thread::id> workers;
    std::atomic<int> waiting{0};
    ParallelTasks::runUntilFirstFailure(4, 4,
                                        [&](int)
                                        {
                                            {
                                                const std::scoped_lock lock(mutex);
                                                workers.insert(std::this_thread::get_id());
                                            }
                                            // Each of the first four tasks waits for the others,
                                            // which only finish if four threads run them at once.
                                            ++waiting;
                                            while (waiting < 4)
                                                std::this_thread::yield();
                                            return true;
                                        });
    EXPECT_EQ(workers.size(), 4u);
    EXPECT_TRUE(workers.count(std::this_thread::get_id()) == 1) << "the caller works too";
}
