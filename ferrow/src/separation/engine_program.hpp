// Where a separation engine's program is, and whether it is installed well enough to run: a path
// given in the engine's environment variable, or else its usual name on the executable search path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ferrow::separation
{

struct EngineProgram
{
    std::string_view
        environment_variable; // holds a program path that overrides the search, e.g. "FERROW_DEMUCS"
    std::string_view command; // the name looked for on the search path, e.g. "demucs"
};

// The executable regular file that runs the engine, or none. `variable_value` is the environment
// variable's value (absent or empty when unset); a value without "/" is looked up on the search path
// like the command, a value with "/" is a path (relative ones against the current folder).
// `search_path` is PATH's text; its empty entries are skipped, so the current folder is never
// searched implicitly.
std::optional<std::filesystem::path> locate_program(const EngineProgram& engine,
                                                    const std::optional<std::string>& variable_value,
                                                    std::string_view search_path);

// locate_program with this process's environment.
std::optional<std::filesystem::path> locate_program(const EngineProgram& engine);

// True when `<program> --help` starts and exits with status 0; its output is discarded.
bool answers_help(const std::filesystem::path& program);

// The engine's program, looked up and asked for its help once, on the first question.
class InstalledEngine
{
public:
    explicit InstalledEngine(EngineProgram engine) : engine_(engine) {}

    bool is_available() const;

    // The program's path; only meaningful when is_available() is true.
    const std::filesystem::path& program() const;

private:
    void check() const;

    EngineProgram engine_;
    mutable bool checked_ = false;
    mutable std::optional<std::filesystem::path> program_;
};

} // namespace ferrow::separation
