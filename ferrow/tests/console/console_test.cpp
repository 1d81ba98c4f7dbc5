/*
 * Checks how text reaches the console: when colour is used, how styled spans, tables, panels and
 * JSON are rendered, and how the spinner animates. Output lands in in-memory sinks. Where a test
 * needs print functions or a spinner, it installs them with ScopedSinks, which redirects output()
 * and spinner_output() until its scope ends. Layouts are rendered without colour, so the expected
 * strings hold no escape sequences.
 */
#include "console/console.hpp"
#include "console/console_json.hpp"
#include "console/console_layout.hpp"
#include "console/spinner.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace ferrow::console
{
namespace
{

// A sink that claims to be a terminal, to see what terminals get.
class TerminalSink final : public OutputSink
{
public:
    // The spinner draws while the test thread sleeps, so writes arrive from another thread.
    // Without the lock, a concurrent text() call would race with the append.
    void write(std::string_view text) override
    {
        const std::lock_guard lock(mutex_);
        text_ += text;
    }
    bool is_terminal() const override { return true; }
    // Returns a copy made under the lock, so later writes can't change a string that a test is
    // still examining.
    std::string text()
    {
        const std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

// Adds a newline after every line, the last included, so expected layouts end in one too.
std::string joined(const std::vector<Line>& lines)
{
    std::string text;
    for (const Line& line : lines)
    {
        text += render(line, false) + "\n";
    }
    return text;
}

TEST(ConsoleStyle, ColoursOnlyTerminalsWithoutNoColor)
{
    TerminalSink terminal;
    CaptureSink capture;
    // The variable is process-wide. Clearing it first keeps the caller's environment from deciding
    // the result, and clearing it again afterwards keeps later tests in this process unaffected.
    unsetenv("NO_COLOR");
    EXPECT_TRUE(uses_colour(terminal));
    EXPECT_FALSE(uses_colour(capture));
    setenv("NO_COLOR", "1", 1);
    EXPECT_FALSE(uses_colour(terminal));
    unsetenv("NO_COLOR");

    EXPECT_EQ(render({{"Warning:", Style::yellow}, {" late"}}, false), "Warning: late");
    // The reset code follows the styled span directly, so the unstyled span after it gets no codes
    // at all.
    EXPECT_EQ(render({{"Warning:", Style::yellow}, {" late"}}, true), "\x1b[33mWarning:\x1b[0m late");
    // Combined flags give one escape sequence each, bold before the colour, and a single reset
    // ends both.
    EXPECT_EQ(render({{"done", Style::bold | Style::green}}, true), "\x1b[1m\x1b[32mdone\x1b[0m");
}

TEST(ConsoleStyle, ScopedSinksCaptureEverythingAndRestoreTheOldOnes)
{
    // Kept as a reference so that the address can be compared later, proving that the same sink
    // object is back.
    OutputSink& before = output();
    CaptureSink captured;
    CaptureSink spinner;
    {
        // Both sinks are declared outside this block, so they outlive the swap and can be read
        // after it.
        const ScopedSinks swap(captured, spinner);
        EXPECT_EQ(&spinner_output(), &spinner);
        print_heading("Step 1:", "Discovering files...");
        print_labelled("Output:", "/song/processed");
        // The second argument is the indent: 2 puts two spaces before "Warning:".
        print_warning("odd file", 2);
    }
    EXPECT_EQ(&output(), &before);
    EXPECT_EQ(captured.text(),
              "\nStep 1: Discovering files...\nOutput: /song/processed\n  Warning: odd file\n");
}

TEST(ConsoleStyle, WritesDecimalsInTheirShortestExactForm)
{
    // A whole number keeps its ".0", and 119.99 is written with the fewest digits that read back
    // as the same double.
    EXPECT_EQ(shortest_decimal(128.0), "128.0");
    EXPECT_EQ(shortest_decimal(119.99), "119.99");
    EXPECT_EQ(shortest_decimal(1e-06), "1e-06");
}

TEST(ConsoleLayout, FramesATableWithAlignedColumns)
{
    // The first column is 4 wide although its widest cell is 1. With a space on each side that
    // makes 6 border characters. The whole frame is 24 wide, so the 16-wide title is centred by 4
    // leading spaces.
    const Table table{"Project: Ünïcode",
                      {{"#", Align::left, Style::dim, 4}, {"Name"}, {"SR", Align::right}},
                      {{"1", "Drüms", "48000"}, {"-", "x", "-"}}};
    // Width counts columns, not bytes: this string has 10 bytes in UTF-8 but takes up 7 columns.
    EXPECT_EQ(display_width("Drüms →"), 7U);
    EXPECT_EQ(joined(table_lines(table)), "    Project: Ünïcode\n"
                                          "┏━━━━━━┳━━━━━━━┳━━━━━━━┓\n"
                                          "┃ #    ┃ Name  ┃    SR ┃\n"
                                          "┡━━━━━━╇━━━━━━━╇━━━━━━━┩\n"
                                          "│ 1    │ Drüms │ 48000 │\n"
                                          "│ -    │ x     │     - │\n"
                                          "└──────┴───────┴───────┘\n");
    // The lines need a name because the row below is a reference into them.
    const auto lines = table_lines(table);
    // Index 4 is the first data row, after the title, top border, header and separator. The style
    // covers the padded cell, not just its digit.
    const Line& row = lines[4];
    EXPECT_EQ(row[2].text, "1   ");
    EXPECT_EQ(row[2].style, Style::dim);
}

TEST(ConsoleLayout, FramesAPanelAroundItsTitleAndLines)
{
    // The longest line has 21 characters, 23 with its margins. The title with its spaces takes 11
    // of them, which leaves 6 dashes on either side.
    EXPECT_EQ(joined(panel_lines("Alignment", {"BPM: 120.0", "Samples/beat: 24000.0"})),
              "╭────── Alignment ──────╮\n"
              "│ BPM: 120.0            │\n"
              "│ Samples/beat: 24000.0 │\n"
              "╰───────────────────────╯\n");
}

TEST(ConsoleJson, ColoursKeysStringsNumbersAndLiteralsWithoutChangingTheText)
{
    const std::string text = R"({
  "song_title": "Say \"hi\"",
  "bpm": -1.5e-06,
  "warnings": [true, false, null]
})";
    const std::vector<Span> spans = json_spans(text);
    std::string rebuilt;
    for (const Span& span : spans)
    {
        rebuilt += span.text;
    }
    // Spans must cover the whole text, whitespace and punctuation included, or highlighting would
    // lose characters.
    EXPECT_EQ(rebuilt, text);
    // Finds the first span whose text equals the piece exactly. A missing piece is recorded as a
    // failure, and the plain style lets the remaining checks run.
    const auto style_of = [&spans](std::string_view piece)
    {
        for (const Span& span : spans)
        {
            if (span.text == piece)
                return span.style;
        }
        ADD_FAILURE() << "no span " << piece;
        return Style::plain;
    };
    EXPECT_EQ(style_of("\"song_title\""), Style::bold | Style::blue);
    EXPECT_EQ(style_of(R"("Say \"hi\"")"), Style::green);
    EXPECT_EQ(style_of("-1.5e-06"), Style::bold | Style::cyan);
    EXPECT_EQ(style_of("true"), Style::italic | Style::green);
    EXPECT_EQ(style_of("null"), Style::italic | Style::magenta);
}

TEST(ConsoleSpinner, AnimatesOnATerminalAndErasesItsLine)
{
    TerminalSink terminal;
    CaptureSink output;
    const ScopedSinks swap(output, terminal);
    {
        const Spinner spinner("Processing 1 Drums.wav...");
        // Gives the animation time to draw at least one frame before the spinner is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string shown = terminal.text();
    EXPECT_NE(shown.find("⠋"), std::string::npos);
    EXPECT_NE(shown.find(" Processing 1 Drums.wav..."), std::string::npos);
    // Destroying the spinner must leave a carriage return and the erase-line sequence as the last
    // output, so the text is read only after the block.
    EXPECT_TRUE(shown.ends_with("\r\x1b[2K")) << shown;
    EXPECT_EQ(output.text(), "");
}

TEST(ConsoleSpinner, ShowsAChangedMessageOnItsNextFrames)
{
    TerminalSink terminal;
    CaptureSink output;
    const ScopedSinks swap(output, terminal);
    {
        Spinner spinner("Separating 0 Song.wav...");
        spinner.set_message("Separating 0 Song.wav... 50%");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The carriage return in the search text shows that the message is the end of a frame, with
    // nothing left over behind it.
    EXPECT_NE(terminal.text().find(" Separating 0 Song.wav... 50%\r"), std::string::npos);
}

TEST(ConsoleSpinner, PrintsNothingWhenTheSinkIsNoTerminal)
{
    CaptureSink output;
    CaptureSink spinner_sink;
    const ScopedSinks swap(output, spinner_sink);
    {
        const Spinner spinner("Processing 1 Drums.wav...");
    }
    // Read after the spinner is gone, so this also covers the erase sequence, which must not be
    // written here either.
    EXPECT_EQ(spinner_sink.text(), "");
}

} // namespace
} // namespace ferrow::console
