// Outside programs run as the benchmark measures them: wall time from start to end and the peak
// resident memory the kernel reports for each process when it is reaped (wait4).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ferrow::floor_benchmark
{

struct RunCost
{
    double seconds = 0.0;
    double peak_megabytes = 0.0; // the largest resident set of one process (with its waited-for children)
};

using Command = std::vector<std::string>;

// Runs one program (found through PATH) to its end, its output appended to `log`. Throws
// std::runtime_error naming the program and the log when it cannot start or does not exit with 0.
RunCost run_timed(const Command& command, const std::filesystem::path& log);

// Runs every command, at most `at_once` at a time, a new one as soon as one ends: the wall time of
// the whole batch and the largest peak of any one of them. Throws as run_timed does (after the
// running ones have ended).
RunCost run_batch(const std::vector<Command>& commands, std::size_t at_once,
                  const std::filesystem::path& log);

} // namespace ferrow::floor_benchmark
