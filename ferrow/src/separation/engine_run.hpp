// Running a separation engine's command line: its output shown as progress while it runs, and a
// failure reported with the engine's own last words.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::separation
{

// The last few lines of an engine's output, kept for the error text of a failed run.
class RecentLines
{
public:
    explicit RecentLines(std::size_t capacity) : capacity_(capacity) {}

    void add(const std::string& line);
    std::vector<std::string> lines() const { return {lines_.begin(), lines_.end()}; }

private:
    std::size_t capacity_;
    std::deque<std::string> lines_;
};

// "{engine} failed with exit status {n}: {lines joined by " | "}" ("was stopped by signal {n}" for a
// negative status; "and printed nothing" without lines), one line for warnings and error messages.
std::string engine_failure_message(std::string_view engine, int exit_status,
                                   const std::vector<std::string>& last_lines);

// The spinner's text while an engine runs: `message`, then the engine's latest line, cut to
// `max_columns` characters (counted as code points, a cut marked by "…") so that the line never
// wraps on an ordinary terminal, where the spinner could no longer erase it.
std::string spinner_text(std::string_view message, std::string_view latest_line, std::size_t max_columns);

// Runs the engine (arguments[0] is its program), showing its progress under `message`: with
// `verbose` every line it prints, indented by four spaces; otherwise a spinner with its latest line.
// A run that ends with a non-zero status throws std::runtime_error with engine_failure_message.
void run_engine(std::string_view engine, const std::vector<std::string>& arguments,
                const std::string& message, bool verbose);

} // namespace ferrow::separation
