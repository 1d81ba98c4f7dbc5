// Runs the built `ferrow` program as a child process, the way a user's shell would.
#pragma once

#include "audio/child_process.hpp"

#include <string>
#include <vector>

namespace ferrow
{

// Runs ferrow with `arguments`; `environment` ("NAME=value" entries) is added to this process's
// environment for the child only.
inline child_process::CapturedRun ferrow(const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment = {})
{
    std::vector<std::string> command;
    if (!environment.empty())
    {
        command.push_back("env");
        command.insert(command.end(), environment.begin(), environment.end());
    }
    command.push_back(FERROW_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return child_process::run_captured(command);
}

} // namespace ferrow
