#pragma once

#include <functional>

namespace ParallelTasks
{
// How many threads (the caller's among them) work through `taskCount` tasks: one per task up to
// the machine's cores, at most 8, so that a load leaves cores to the host that plays meanwhile.
unsigned int threadsFor(int taskCount);

// Runs `task(i)` for every i in [0, taskCount) on `threadCount` threads, the caller's among them,
// and returns once every started task has finished. A task returns false when it fails; tasks with
// a higher index than a failed one are then skipped, lower ones still run, so that the result is
// the lowest failing index, as one thread going through the tasks in order would find it (-1 when
// none fails). An exception thrown by that lowest failing task is rethrown here; any other is
// dropped with its task's result.
int runUntilFirstFailure(int taskCount, unsigned int threadCount, const std::function<bool(int)>& task);
} // namespace ParallelTasks
