// Running an outside program without a shell, its output captured whole or handed over line by line
// while it runs.
#pragma once

#include <functional>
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

// Receives one line of a running program's output: no line break, valid UTF-8, never empty.
using LineHandler = std::function<void(const std::string& line)>;

// Runs the program as run_captured does, but hands each line of its standard output and standard
// error to `on_line` as soon as the line is complete, on the calling thread; returns the exit
// status. Carriage returns end lines too, so each redraw of a progress bar arrives as a line of its
// own; an unfinished last line arrives when the program closes its output.
int run_streaming(const std::vector<std::string>& arguments, const LineHandler& on_line);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_with_replacements(const std::string& bytes);

} // namespace ferrow::child_process
