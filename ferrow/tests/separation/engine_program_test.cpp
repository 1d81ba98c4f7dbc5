/*
 * Checks how an engine's program is found and how its availability is decided. The tests write
 * small shell scripts into a temporary folder and look them up through an environment value or a
 * search path. They then run scripts with --help, where exit status 0 counts as available. The
 * last test goes through InstalledEngine, which joins both steps and remembers the answer.
 */
#include "separation/engine_program.hpp"

#include "fixtures/temp_dir.hpp"
#include "support/stand_in_engines.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;

constexpr EngineProgram demucs{"FERROW_DEMUCS", "demucs"};

fs::path write_script(const fs::path& path, const std::string& body, bool executable = true)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // Without the executable bit the file exists but cannot be run, which is what the lookup has
    // to tell apart.
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return path;
}

class LocateProgram : public ::testing::Test
{
protected:
    fixtures::TempDir temp_;
    fs::path first_ = temp_.path() / "first";
    fs::path second_ = temp_.path() / "second";
    std::string search_path_ = first_.string() + ":" + second_.string();
};

TEST_F(LocateProgram, FollowsTheVariableOrElseTheSearchPath)
{
    write_script(second_ / "demucs", "exit 0");
    write_script(second_ / "my-demucs", "exit 0");
    fs::create_directories(first_ / "demucs"); // a folder of that name is no program
    const fs::path own = write_script(temp_.path() / "own" / "demucs", "exit 0");
    const fs::path unusable = write_script(temp_.path() / "unusable" / "demucs", "exit 0", false);

    struct Case
    {
        std::optional<std::string> variable;
        std::optional<fs::path> found;
    };
    // An empty variable counts as unset, a bare name is looked up on the search path, and a path
    // is taken as it is. The last two cases find nothing although second_ holds a working demucs,
    // so a wrong setting is not papered over by a fallback.
    const std::vector<Case> cases = {
        {std::nullopt, second_ / "demucs"},
        {"", second_ / "demucs"},
        {own.string(), own},
        {"my-demucs", second_ / "my-demucs"},
        {unusable.string(), std::nullopt},
        {(temp_.path() / "nowhere" / "demucs").string(), std::nullopt}, // the variable wins even then
    };
    for (const Case& c : cases)
        EXPECT_EQ(locate_program(demucs, c.variable, search_path_), c.found)
            << c.variable.value_or("(unset)");
}

TEST_F(LocateProgram, NeverLooksInTheCurrentFolderByItself)
{
    write_script(temp_.path() / "demucs", "exit 0");
    const fs::path previous = fs::current_path();
    fs::current_path(temp_.path());
    // Gives ":<first>::", with empty entries at the start and the end. Shells read an empty entry
    // as the current folder, where a runnable demucs is waiting to be found.
    std::string search_path = ":";
    search_path += first_.string() + "::";
    const auto found = locate_program(demucs, std::nullopt, search_path);
    // The current folder belongs to the whole process, so it is restored before the result is
    // checked.
    fs::current_path(previous);
    EXPECT_FALSE(found);
}

TEST_F(LocateProgram, AnEngineIsAvailableWhenItAnswersHelp)
{
    // This script succeeds only when its first argument is --help, so it also proves which
    // argument is passed.
    EXPECT_TRUE(answers_help(write_script(first_ / "good", "[ \"$1\" = --help ] && exit 0; exit 1")));
    EXPECT_FALSE(
        answers_help(write_script(first_ / "broken", "echo 'ModuleNotFoundError: torch' >&2; exit 1")));
    EXPECT_FALSE(answers_help(first_ / "missing"));
    // The file is executable but its interpreter does not exist, so starting it fails. The folder
    // is there because the earlier write_script calls made it.
    std::ofstream(first_ / "bad-interpreter") << "#!/nonexistent/python3\n";
    fs::permissions(first_ / "bad-interpreter", fs::perms::owner_all);
    EXPECT_FALSE(answers_help(first_ / "bad-interpreter"));
}

TEST_F(LocateProgram, AnInstalledEngineIsAskedOnlyOnce)
{
    const fs::path asked = temp_.path() / "asked";
    // Each run appends one line, so the file counts the runs. The script's exit status is that of
    // echo, 0.
    const fs::path program = write_script(first_ / "demucs", "echo asked >> '" + asked.string() + "'");
    test::ScopedEnvironment environment;
    environment.set("FERROW_DEMUCS", program.string());

    const InstalledEngine engine(demucs);
    EXPECT_TRUE(engine.is_available());
    EXPECT_TRUE(engine.is_available());
    EXPECT_EQ(engine.program(), program);

    std::ifstream in(asked);
    std::ostringstream log;
    log << in.rdbuf();
    // Two is_available calls and one program call must leave a single line.
    EXPECT_EQ(log.str(), "asked\n");
}

} // namespace
} // namespace ferrow::separation
