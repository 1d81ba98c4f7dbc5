// Running an outside program without a shell, its output captured rather than shown.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ferrow::child_process
{

struct CapturedRun
{
    int exit_status = 0; // the program's exit code, or minus the signal that ended it
    std::string standard_output;
    std::string standard_error;
};

// The program could not be started at all (for example it is not on the executable search path).
class ProgramStartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs arguments[0], found through PATH, with the remaining arguments and standard input from
// /dev/null; waits for it to end. Throws ProgramStartError when it cannot be started.
CapturedRun run_captured(const std::vector<std::string>& arguments);

// Why a program that did not succeed ended, for messages: "{program} was killed by signal {n}
// ({signal name})" for a negative `exit_status`, else "{program} exited with status {n}".
std::string describe_end(const std::string& program, int exit_status);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_with_replacements(const std::string& bytes);

} // namespace ferrow::child_process
