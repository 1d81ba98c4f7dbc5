/*
 * Finds an engine's executable and tests that it responds. locate_program picks between the
 * environment variable and the search path, and answers_help runs the file it found.
 * InstalledEngine joins the two behind a cached check, which both of its public questions trigger.
 */
#include "separation/engine_program.hpp"

#include "audio/child_process.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;

bool is_executable_file(const fs::path& path)
{
    // With the error code, a path that cannot be examined counts as no match instead of throwing.
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> search(std::string_view name, std::string_view search_path)
{
    std::size_t start = 0;
    // For "/a:/b" the first pass takes "/a" and sets start to 3; the second finds no colon, takes
    // "/b" up to size 5 and sets start to 6, which ends the loop.
    while (start <= search_path.size())
    {
        const std::size_t end = std::min(search_path.find(':', start), search_path.size());
        const std::string_view folder = search_path.substr(start, end - start);
        if (!folder.empty())
        {
            const fs::path candidate = fs::path(folder) / name;
            if (is_executable_file(candidate))
            {
                return fs::absolute(candidate);
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> environment_value(std::string_view name)
{
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

std::optional<fs::path> locate_program(const EngineProgram& engine,
                                       const std::optional<std::string>& variable_value,
                                       std::string_view search_path)
{
    if (!variable_value || variable_value->empty())
    {
        return search(engine.command, search_path);
    }
    if (variable_value->find('/') == std::string::npos)
    {
        return search(*variable_value, search_path);
    }
    const fs::path given = fs::absolute(*variable_value);
    // A path that is not an executable file gives none; the search path is not tried as a
    // fallback.
    return is_executable_file(given) ? std::optional(given) : std::nullopt;
}

std::optional<fs::path> locate_program(const EngineProgram& engine)
{
    return locate_program(engine, environment_value(engine.environment_variable),
                          environment_value("PATH").value_or(""));
}

bool answers_help(const fs::path& program)
{
    try
    {
        return child_process::run_captured({program.string(), "--help"}).exit_status == 0;
    }
    catch (const child_process::ProgramStartError&)
    {
        return false;
    }
}

bool InstalledEngine::is_available() const
{
    check();
    return program_.has_value();
}

const fs::path& InstalledEngine::program() const
{
    check();
    // A reference has to be returned even without a program, so an empty path with static lifetime
    // stands in.
    static const fs::path none;
    return program_ ? *program_ : none;
}

void InstalledEngine::check() const
{
    if (checked_)
    {
        return;
    }
    // A failed search is remembered as well, so a program installed later is not noticed by this
    // object.
    checked_ = true;
    program_ = locate_program(engine_);
    if (program_ && !answers_help(*program_))
    {
        program_.reset();
    }
}

} // namespace ferrow::separation
