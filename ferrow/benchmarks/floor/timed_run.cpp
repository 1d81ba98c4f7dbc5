#include "timed_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>

extern char** environ;

namespace ferrow::floor_benchmark
{
namespace
{

std::string describe(const Command& command)
{
    std::string text;
    for (const std::string& argument : command)
    {
        text += (text.empty() ? "" : " ") + argument;
    }
    return text;
}

// Starts the command with standard input from /dev/null and both outputs appended to the log.
pid_t start(const Command& command, const std::filesystem::path& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
    {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int failure = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
    {
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failure));
    }
    return child;
}

struct Ended
{
    pid_t child = 0;
    int status = 0;
    double peak_megabytes = 0.0;
};

Ended wait_for_any()
{
    Ended ended;
    rusage usage{};
    do
    {
        ended.child = wait4(-1, &ended.status, 0, &usage);
    } while (ended.child < 0 && errno == EINTR);
    if (ended.child < 0)
    {
        throw std::runtime_error(std::string("waiting for a benchmark run failed: ") + std::strerror(errno));
    }
    // Linux reports ru_maxrss in kibibytes.
    ended.peak_megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return ended;
}

bool succeeded(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

RunCost run_timed(const Command& command, const std::filesystem::path& log)
{
    return run_batch({command}, 1, log);
}

RunCost run_batch(const std::vector<Command>& commands, std::size_t at_once, const std::filesystem::path& log)
{
    const auto began = std::chrono::steady_clock::now();
    std::map<pid_t, const Command*> running;
    std::string failed;
    RunCost cost;
    auto next = commands.begin();
    while (next != commands.end() || !running.empty())
    {
        while (failed.empty() && next != commands.end() && running.size() < std::max<std::size_t>(at_once, 1))
        {
            running.emplace(start(*next, log), &*next);
            ++next;
        }
        if (running.empty())
        {
            break;
        }
        const Ended ended = wait_for_any();
        const auto run = running.find(ended.child);
        if (run == running.end())
        {
            continue;
        }
        if (!succeeded(ended.status) && failed.empty())
        {
            failed = describe(*run->second);
        }
        cost.peak_megabytes = std::max(cost.peak_megabytes, ended.peak_megabytes);
        running.erase(run);
    }
    if (!failed.empty())
    {
        throw std::runtime_error("benchmark run failed: " + failed + " (see " + log.string() + ")");
    }
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return cost;
}

} // namespace ferrow::floor_benchmark
