/*
 * Runs small shell scripts through the process functions and checks what a caller gets back.
 * Capturing runs return both streams whole with the exit status, while streaming runs hand over
 * each line as it arrives and return the status. A child ended by a signal yields the negative
 * signal number, which describe_end turns into words.
 */
#include "audio/child_process.hpp"
#include "fixtures/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ferrow::child_process
{
namespace
{

TEST(ChildProcess, CapturesBothStreamsAndTheExitStatus)
{
    // Enough error output to fill a pipe: both streams must be drained while the child runs.
    const auto run =
        run_captured({"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x >&2; echo out; exit 3"});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.standard_output, "out\n");
    EXPECT_EQ(run.standard_error.size(), 300000U);
}

TEST(ChildProcess, PassesArgumentsUntouchedWithoutAShell)
{
    // printf reuses its format for each remaining argument, so every argument comes back followed
    // by a bar. A shell in between would expand $HOME and the star and split at the semicolon.
    const auto run = run_captured({"printf", "%s|", "a b", "$HOME", "*", "; rm -rf /"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, "a b|$HOME|*|; rm -rf /|");
}

TEST(ChildProcess, ReportsSignalsAndUnstartablePrograms)
{
    // In the script $$ is the shell's own process number, so the started program itself dies, not
    // a child of it.
    EXPECT_EQ(run_captured({"sh", "-c", "kill -9 $$"}).exit_status, -9);
    // A program that cannot be started throws instead of giving an exit status, and an empty
    // argument list counts as such a program.
    EXPECT_THROW(run_captured({"ferrow-no-such-program"}), ProgramStartError);
    EXPECT_THROW(run_captured({}), ProgramStartError);
}

TEST(ChildProcess, SaysHowAProgramEnded)
{
    const struct
    {
        const char* script;
        const char* expected;
    } cases[] = {
        {"kill -9 $$", "ffmpeg was killed by signal 9 (Killed)"},
        {"kill -15 $$", "ffmpeg was killed by signal 15 (Terminated)"},
        {"kill -11 $$", "ffmpeg was killed by signal 11 (Segmentation fault)"},
        {"exit 1", "ffmpeg exited with status 1"},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(describe_end("ffmpeg", run_captured({"sh", "-c", script}).exit_status), expected) << script;
}

TEST(ChildProcess, StreamsLinesWhileTheProgramRuns)
{
    // The program waits (up to five seconds) for a file that only the line handler creates, so it can
    // end with status 0 only when its first line arrived while it was still running.
    const fixtures::TempDir temp;
    const std::filesystem::path signal = temp.path() / "seen";
    std::vector<std::string> lines;
    // The argument after the script becomes $0, so the signal path arrives as $1. The final test
    // on that file decides the exit status.
    const int status = run_streaming({"sh", "-c", R"(echo ready; i=0
        while [ ! -e "$1" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done
        [ -e "$1" ] && echo seen)",
                                      "sh", signal.string()},
                                     [&](const std::string& line)
                                     {
                                         lines.push_back(line);
                                         std::ofstream(signal).put('x');
                                     });
    EXPECT_EQ(status, 0);
    EXPECT_THAT(lines, ::testing::ElementsAre("ready", "seen"));
}

TEST(ChildProcess, StreamedLinesEndAtLineFeedsAndCarriageReturns)
{
    // Both streams reach the same handler and their relative order is not fixed, so lines are
    // sorted by their prefix before comparing.
    std::vector<std::string> output;
    std::vector<std::string> error;
    const int status = run_streaming(
        {"sh", "-c",
         "printf ' 10%%\\r 50%%\\r100%%\\r\\n\\nout\\r\\nlast'; printf 'bad \\377\\n' >&2; exit 4"},
        [&](const std::string& line) { (line.starts_with("bad") ? error : output).push_back(line); });
    EXPECT_EQ(status, 4);
    // A carriage return with a line feed ends one line, not two, and empty lines are dropped. The
    // last line arrives although nothing terminates it.
    EXPECT_THAT(output, ::testing::ElementsAre(" 10%", " 50%", "100%", "out", "last"));
    EXPECT_THAT(error, ::testing::ElementsAre("bad \xEF\xBF\xBD"));
}

TEST(ChildProcess, ReplacesInvalidUtf8)
{
    EXPECT_EQ(utf8_with_replacements("caf\xC3\xA9"), "caf\xC3\xA9");
    // The literal is split because b is a hexadecimal digit and would otherwise become part of the
    // escape.
    EXPECT_EQ(utf8_with_replacements("a\xFF"
                                     "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf8_with_replacements("\xE2\x82"), "\xEF\xBF\xBD"); // truncated sequence: one mark
    EXPECT_EQ(utf8_with_replacements("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
    EXPECT_EQ(utf8_with_replacements("\xF0\x9D\x84\x9E"), "\xF0\x9D\x84\x9E");
}

} // namespace
} // namespace ferrow::child_process
