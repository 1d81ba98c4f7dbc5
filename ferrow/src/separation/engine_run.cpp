/*
 * Runs an engine as a child process and handles each line it prints twice: once for the display,
 * once for a short memory used in error text. run_engine ties these together, with EngineProgress
 * showing the line and RecentLines keeping the last few. A non-zero exit turns the kept lines into
 * an exception. The helpers at the top measure and cut UTF-8 text by code points, so a cut never
 * splits a character's bytes.
 */
#include "separation/engine_run.hpp"

#include "audio/child_process.hpp"
#include "console/console.hpp"
#include "console/spinner.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <optional>
#include <stdexcept>

namespace ferrow::separation
{
namespace
{

// Enough to hold an engine's error and the call that raised it, short enough for one warning.
constexpr std::size_t kept_lines = 5;
constexpr std::size_t spinner_columns = 76;

bool starts_code_point(char byte)
{
    // In UTF-8 every byte after the first of a character has the form 10xxxxxx, so any other byte
    // begins a new one.
    return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
}

// The first `count` code points of valid UTF-8 text.
std::string_view first_code_points(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
    {
        // The counter moves only on starting bytes. With "aéb" and a count of 2, "a" and "é" raise
        // it to 2, the second byte of "é" is passed over, and "b" at offset 3 triggers the cut,
        // leaving "aé".
        if (starts_code_point(text[at]) && seen++ == count)
        {
            return text.substr(0, at);
        }
    }
    return text;
}

std::size_t code_points(std::string_view text)
{
    std::size_t count = 0;
    for (const char byte : text)
    {
        count += starts_code_point(byte) ? 1U : 0U;
    }
    return count;
}

// Shows an engine's lines as they arrive: printed through with `verbose`, else on the spinner.
class EngineProgress
{
public:
    EngineProgress(std::string message, bool verbose) : message_(std::move(message)), verbose_(verbose)
    {
        if (!verbose_)
        {
            // The spinner exists only without `verbose`; show() relies on the same flag before it
            // dereferences the optional.
            spinner_.emplace(message_);
        }
    }

    void show(const std::string& line)
    {
        if (verbose_)
        {
            console::print_line("    " + line);
        }
        else
        {
            spinner_->set_message(spinner_text(message_, line, spinner_columns));
        }
    }

private:
    std::string message_;
    bool verbose_;
    std::optional<console::Spinner> spinner_;
};

} // namespace

void RecentLines::add(const std::string& line)
{
    lines_.push_back(line);
    // With a capacity of 5, the sixth line pushes out the first.
    if (lines_.size() > capacity_)
    {
        lines_.pop_front();
    }
}

std::string engine_failure_message(std::string_view engine, int exit_status,
                                   const std::vector<std::string>& last_lines)
{
    // A negative status carries the signal number: -9 reads "was stopped by signal 9".
    std::string message = exit_status < 0 ? fmt::format("{} was stopped by signal {}", engine, -exit_status)
                                          : fmt::format("{} failed with exit status {}", engine, exit_status);
    if (last_lines.empty())
    {
        return message + " and printed nothing";
    }
    return message + ": " + fmt::format("{}", fmt::join(last_lines, " | "));
}

std::string spinner_text(std::string_view message, std::string_view latest_line, std::size_t max_columns)
{
    const std::string text = fmt::format("{} {}", message, latest_line);
    if (code_points(text) <= max_columns)
    {
        return text;
    }
    // One column is kept for the ellipsis: a limit of 76 leaves 75 code points of text plus "…".
    return std::string(first_code_points(text, max_columns > 0 ? max_columns - 1 : 0)) + "…";
}

void run_engine(std::string_view engine, const std::vector<std::string>& arguments,
                const std::string& message, bool verbose)
{
    // Lives outside the block below because the kept lines are needed after the progress display
    // has gone.
    RecentLines recent(kept_lines);
    int exit_status = 0;
    {
        // The block ends the spinner before a failure is thrown.
        EngineProgress progress(message, verbose);
        exit_status = child_process::run_streaming(arguments,
                                                   [&](const std::string& line)
                                                   {
                                                       recent.add(line);
                                                       progress.show(line);
                                                   });
    }
    if (exit_status != 0)
    {
        throw std::runtime_error(engine_failure_message(engine, exit_status, recent.lines()));
    }
}

} // namespace ferrow::separation
