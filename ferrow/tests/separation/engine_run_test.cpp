/*
 * Checks how an engine's output is turned into messages, a spinner and verbose lines. The first
 * tests cover the helpers that build the failure text, keep the latest lines and fit the spinner
 * to a width. The others run real sh commands through run_engine while ScopedSinks redirects the
 * console, so they can compare what reached the output and the spinner.
 */
#include "separation/engine_run.hpp"

#include "console/console.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ferrow::separation
{
namespace
{

using ::testing::HasSubstr;

// Records text like the CaptureSink it wraps but claims to be a terminal, so that run_engine draws
// its spinner into it.
class TerminalSink final : public console::OutputSink
{
public:
    void write(std::string_view text) override { capture_.write(text); }
    bool is_terminal() const override { return true; }
    std::string text() const { return capture_.text(); }

private:
    console::CaptureSink capture_;
};

TEST(EngineFailure, NamesTheStatusAndTheLastLines)
{
    struct Case
    {
        int status;
        std::vector<std::string> lines;
        std::string message;
    };
    // A positive status is an exit status and a negative one a signal number, so -9 reads as
    // signal 9.
    const std::vector<Case> cases = {
        {1,
         {"Traceback (most recent call last):", "RuntimeError: CUDA out of memory"},
         "demucs failed with exit status 1: Traceback (most recent call last): | RuntimeError: CUDA out of "
         "memory"},
        {2, {}, "demucs failed with exit status 2 and printed nothing"},
        {-9, {"50%"}, "demucs was stopped by signal 9: 50%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine_failure_message("demucs", c.status, c.lines), c.message);
}

TEST(EngineFailure, KeepsOnlyTheLastLines)
{
    RecentLines recent(2);
    for (const char* line : {"one", "two", "three"})
        recent.add(line);
    EXPECT_THAT(recent.lines(), ::testing::ElementsAre("two", "three"));
}

TEST(EngineSpinner, CutsLongLinesToTheTerminalWithoutSplittingCharacters)
{
    EXPECT_EQ(spinner_text("Separating a.wav...", "50%", 40), "Separating a.wav... 50%");
    // Widths count characters, not bytes: "Separating" (10), a space, "50%|" (4) and the ellipsis
    // make 16. A block character takes three bytes in UTF-8, so cutting by bytes could split one.
    EXPECT_EQ(spinner_text("Separating", "50%|█████     |", 16), "Separating 50%|…");
    EXPECT_EQ(spinner_text("Separating", "██████████", 14), "Separating ██…");
}

TEST(EngineRun, AFailedEngineEndsWithItsLastWords)
{
    console::CaptureSink output;
    console::CaptureSink spinner;
    const console::ScopedSinks swap(output, spinner);
    try
    {
        run_engine("demucs",
                   {"sh", "-c",
                    "for i in 1 2 3 4 5 6 7; do echo line $i; done; echo 'Error: bad input' >&2; exit 3"},
                   "Separating a.wav...", false);
        FAIL() << "the failure was not reported";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()), "demucs failed with exit status 3: line 4 | line 5 | line 6 | "
                                             "line 7 | Error: bad input");
    }
    EXPECT_EQ(output.text(), "");
}

TEST(EngineRun, VerboseRunsShowEveryLineIndented)
{
    console::CaptureSink output;
    console::CaptureSink spinner;
    const console::ScopedSinks swap(output, spinner);

    // A carriage return ends a line just as a newline does, so the progress text becomes two
    // lines. The engine's own leading space survives behind the four-space indent, giving five
    // before 50%.
    run_engine("demucs", {"sh", "-c", "echo 'Separating track'; printf ' 50%%\\r100%%\\n' >&2"},
               "Separating a.wav...", true);

    EXPECT_EQ(output.text(), "    Separating track\n     50%\n    100%\n");
    EXPECT_EQ(spinner.text(), "");
}

TEST(EngineRun, OnATerminalTheSpinnerShowsTheEnginesLatestLine)
{
    console::CaptureSink output;
    TerminalSink terminal;
    const console::ScopedSinks swap(output, terminal);

    // The pauses keep each line the latest one long enough for the spinner to draw it before the
    // next arrives or the run ends.
    run_engine("demucs", {"sh", "-c", "echo loading; sleep 0.3; printf ' 50%%\\r' >&2; sleep 0.3"},
               "Separating a.wav...", false);

    EXPECT_THAT(terminal.text(), HasSubstr(" Separating a.wav... loading\r"));
    // Two spaces precede 50% because one separates it from the label and the other is the engine's
    // own.
    EXPECT_THAT(terminal.text(), HasSubstr(" Separating a.wav...  50%\r"));
    EXPECT_EQ(output.text(), "");
}

} // namespace
} // namespace ferrow::separation
