// The real ferrow program's `tui` command in a real terminal: tmux runs it at 140 x 45 in a generated
// song folder, the test types keys and reads the screen back.
#include "audio/child_process.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace ferrow
{
namespace
{

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

bool tmux_available()
{
    try
    {
        return child_process::run_captured({"tmux", "-V"}).exit_status == 0;
    }
    catch (const child_process::ProgramStartError&)
    {
        return false;
    }
}

// One tmux server of its own, so the test never touches the user's sessions.
class Terminal
{
public:
    Terminal(const fs::path& folder, const std::string& command, int width = 140, int height = 45)
        : socket_(fmt::format("ferrow-tui-test-{}", ::getpid()))
    {
        tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height), "-c",
              folder.string(),
              // The pane stays after the program ends so its last words can be read.
              fmt::format("env TERM=tmux-256color {}; echo \"[exit $?]\"; sleep 600", command)});
    }
    ~Terminal() { tmux({"kill-server"}); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void resize(int width, int height)
    {
        tmux({"resize-window", "-x", std::to_string(width), "-y", std::to_string(height)});
    }

    void keys(const std::string& key, int times = 1)
    {
        tmux({"send-keys", "-N", std::to_string(times), key});
    }

    // A left click at a cell (1-based), as a terminal reports it in SGR mouse mode: press, release.
    void click(int column, int row)
    {
        for (const char end : {'M', 'm'})
        {
            std::vector<std::string> arguments = {"send-keys", "-H"};
            for (const char byte : fmt::format("\x1b[<0;{};{}{}", column, row, end))
            {
                arguments.push_back(fmt::format("{:02x}", static_cast<unsigned char>(byte)));
            }
            tmux(arguments);
        }
    }

    std::string screen() { return tmux({"capture-pane", "-p"}).standard_output; }
    // The screen with its colours as terminal control codes.
    std::string coloured_screen() { return tmux({"capture-pane", "-p", "-e"}).standard_output; }

    // The coloured screen once it has stayed the same for a moment, so a redraw under way is not
    // taken for the result of a key.
    std::string settled_colours()
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string before = coloured_screen();
        for (;;)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::string now = coloured_screen();
            if (now == before || std::chrono::steady_clock::now() > give_up)
            {
                return now;
            }
            before = std::move(now);
        }
    }

    // The coloured screen once it differs from `previous` and has settled (up to a minute).
    std::string colours_after(const std::string& previous)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (coloured_screen() == previous && std::chrono::steady_clock::now() < give_up)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return settled_colours();
    }

    // The main screen once its focus is on the source field, where it starts: keys sent before the
    // screen has placed its focus would go astray.
    std::string wait_until_ready()
    {
        return wait_for("Path to the directory containing Tavrin AI export files.");
    }

    // Tab from the source field to Scan, once the help bar shows that Scan has the focus: a letter
    // sent straight after the Tab can still reach the source field on a loaded machine, and a Tab
    // that arrives while a message box closes is lost, so it is pressed again while the help bar
    // still shows the source field's help.
    void leave_source_field()
    {
        const std::string scan_help = "Scan the source directory for Tavrin export files (F5).";
        for (int presses = 0; presses < 3; ++presses)
        {
            keys("Tab");
            if (shown_within(scan_help, std::chrono::seconds(10)))
            {
                return;
            }
        }
        ADD_FAILURE() << "the focus never left the source field";
    }

    // The screen once it shows `text`; a loaded machine is slow, so this waits up to a minute.
    std::string wait_for(const std::string& text)
    {
        std::optional<std::string> shown = shown_within(text, std::chrono::seconds(60));
        EXPECT_TRUE(shown.has_value()) << "never shown: " << text << "\nlast screen:\n" << screen();
        return shown.value_or("");
    }

private:
    // The screen once it shows `text`, or none when it has not within `patience`.
    std::optional<std::string> shown_within(const std::string& text, std::chrono::seconds patience)
    {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        for (std::string shown = screen();; shown = screen())
        {
            if (shown.find(text) != std::string::npos)
            {
                return shown;
            }
            if (std::chrono::steady_clock::now() > give_up)
            {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    child_process::CapturedRun tmux(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"tmux", "-L", socket_});
        return child_process::run_captured(arguments);
    }

    std::string socket_;
};

class TuiInTerminal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!tmux_available())
        {
            GTEST_SKIP() << "tmux is not installed; install it (scripts/setup.sh) to run the terminal test";
        }
    }

    // A two-bar song titled `title` in `folder` below the test's own folder; returns its path.
    fs::path write_demo_song(const fs::path& folder, const std::string& title = "Demo Song")
    {
        fixtures::SongSpec spec;
        spec.bars = 2;
        spec.title = title;
        return fixtures::write_song(temp_.path() / folder, spec).folder;
    }

    // "Album" with the songs "First" (titled Demo Song) and "Second" (Second Song); returns Second.
    fs::path write_album_of_two_songs()
    {
        write_demo_song(fs::path("Album") / "First");
        return write_demo_song(fs::path("Album") / "Second", "Second Song");
    }

private:
    fixtures::TempDir temp_;
};

TEST_F(TuiInTerminal, ScanProcessAndCloseWriteTheOutputAndPrintItsFolder)
{
    const fs::path song = write_demo_song("Demo Song");
    Terminal terminal(song, fmt::format("'{}' tui", FERROW_PROGRAM));

    terminal.wait_until_ready();
    terminal.keys("F9");
    terminal.wait_for("Scan a directory first before processing.");
    terminal.keys("Enter");
    terminal.leave_source_field(); // where letters are typed
    const std::string dark = terminal.settled_colours();
    terminal.keys("d");
    const std::string light = terminal.colours_after(dark);
    EXPECT_NE(light, dark) << "the first d leaves the dark theme the screen starts in";
    terminal.keys("d");
    EXPECT_EQ(terminal.colours_after(light), dark) << "the second d brings the dark theme back";

    terminal.keys("F5");
    const std::string scanned = terminal.wait_for("Scanned: 4 audio files, 3 MIDI files");
    EXPECT_THAT(scanned, HasSubstr("0 Demo Song.wav"));
    EXPECT_THAT(scanned, HasSubstr("2 Bass.wav"));
    EXPECT_THAT(scanned, HasSubstr("Keys.mid"));
    EXPECT_THAT(scanned, HasSubstr("Song: Demo Song"));
    // Settled: the log shows its lines before the whole screen is drawn again with Process enabled.
    EXPECT_THAT(terminal.settled_colours(), HasSubstr("\x1b[48;5;32m"))
        << "Process, enabled, in the accent blue";

    terminal.keys("F9");
    const std::string finished = terminal.wait_for("Enter or q closes");
    EXPECT_THAT(finished, HasSubstr("Write reports"));
    EXPECT_THAT(finished, Not(HasSubstr("[>>]"))) << "every step has finished";
    EXPECT_THAT(finished, Not(HasSubstr("[!!]")));
    EXPECT_THAT(finished, HasSubstr("01_drums.wav")) << "the results table";
    EXPECT_THAT(finished, HasSubstr("Esc-Cancel")) << "the footer holds this screen's key";
    EXPECT_THAT(finished, Not(HasSubstr("F9-Process"))) << "and none of the main screen's";

    terminal.keys("Enter");
    const std::string after = terminal.wait_for("[exit 0]");
    EXPECT_THAT(after, HasSubstr("Output directory: " + (song / "processed").string()));
    EXPECT_TRUE(fs::exists(song / "processed" / "reports" / "manifest.json"));
    EXPECT_TRUE(fs::exists(song / "processed" / "stems" / "01_drums.wav"));
}

TEST_F(TuiInTerminal, MainScreenShowsItsHeaderColoursAndTheHintsOfEmptyInputs)
{
    fixtures::TempDir temp;
    Terminal terminal(temp.path(), fmt::format("'{}' tui", FERROW_PROGRAM));

    const std::string start = terminal.wait_until_ready();
    EXPECT_THAT(start, HasSubstr("ferrow — Tavrin AI Export Preprocessor for Ableton Live"));
    EXPECT_THAT(start, HasSubstr("(auto-detect)")) << "the empty template input";
    EXPECT_THAT(start, Not(HasSubstr("Source directory..."))) << "the source input holds the folder";
    EXPECT_THAT(terminal.coloured_screen(), ContainsRegex("\x1b\\[38;5;[0-9]+mTemplate:"))
        << "the template label, dimmed to a mixed colour while export is off";
    EXPECT_THAT(terminal.coloured_screen(), HasSubstr("\x1b[38;5;32m┌"))
        << "the log's frame in the accent colour, steel blue";
    EXPECT_THAT(terminal.coloured_screen(),
                ContainsRegex("\x1b\\[38;5;[0-9]+m\x1b\\[48;5;[0-9]+m  Path to the directory"))
        << "the help bar: muted text on its panel colour, two cells in";
    EXPECT_THAT(terminal.coloured_screen(), ContainsRegex("\x1b\\[1m(\x1b\\[[0-9;]+m)*Advanced Features"))
        << "the heading in bold";

    terminal.keys("End");
    terminal.keys("BSpace", static_cast<int>(temp.path().string().size()));
    terminal.keys("Tab");
    terminal.wait_for("Source directory...");
}

// The row (1-based) of the screen's first line that holds `text`; 0 when none does.
int row_with(const std::string& screen, const std::string& text)
{
    std::istringstream lines(screen);
    int row = 1;
    for (std::string line; std::getline(lines, line); ++row)
    {
        if (line.find(text) != std::string::npos)
        {
            return row;
        }
    }
    return 0;
}

// The line of `screen` that holds `text`; empty when none does.
std::string line_with(const std::string& screen, const std::string& text)
{
    const int row = row_with(screen, text);
    std::istringstream lines(screen);
    std::string line;
    for (int read = 0; read < row; ++read)
    {
        std::getline(lines, line);
    }
    return row > 0 ? line : std::string();
}

TEST_F(TuiInTerminal, ProjectsChosenByKeyboardAndScreensFitANarrowerTerminal)
{
    const fs::path second = write_album_of_two_songs();
    Terminal terminal(second.parent_path(), fmt::format("'{}' tui", FERROW_PROGRAM));
    terminal.wait_until_ready();

    terminal.keys("F5");
    const std::string found = terminal.wait_for("Found 2 project(s). Click a row to select.");
    EXPECT_THAT(line_with(found, "/Album/First"), HasSubstr("Demo Song")) << "titled by the full mix";
    EXPECT_THAT(line_with(found, "/Album/Second"), HasSubstr("Second Song"));

    terminal.resize(100, 45);
    const std::string narrow = terminal.wait_for("[ ] Reseparate\n");
    EXPECT_THAT(line_with(narrow, "[ ] Requantize MIDI"), Not(HasSubstr("Reseparate")))
        << "the advanced options that do not fit go on a second row";
    EXPECT_THAT(line_with(narrow, "Song Title"), testing::EndsWith("┐"))
        << "the table ends at the right edge";

    // Tab from the source field over Scan and Find Projects to the table, as its help line shows.
    const std::string table_help = "Projects found by recursive scan. Click a row to select that project.";
    for (int presses = 0; presses < 3 && terminal.screen().find(table_help) == std::string::npos; ++presses)
    {
        terminal.keys("Tab");
        terminal.settled_colours();
    }
    terminal.wait_for(table_help);
    terminal.keys("Tab");
    terminal.wait_for("Target sample rate (Hz)"); // Tab leaves the table for the next field
    terminal.keys("BTab");
    terminal.wait_for(table_help);
    terminal.keys("Down");
    terminal.keys("Enter");
    const std::string chosen = terminal.wait_for("Song: Second Song");
    EXPECT_THAT(chosen, HasSubstr(second.string())) << "the source field";
    EXPECT_THAT(chosen, HasSubstr("0 Second Song.wav")) << "the inventory";
    EXPECT_THAT(chosen, Not(HasSubstr("Song Title"))) << "the projects table has gone";

    terminal.keys("F9");
    const std::string finished = terminal.wait_for("Enter or q closes");
    EXPECT_THAT(finished, HasSubstr("Not requested")) << "the step detail";
    // The toolkit's sideways scroll bars end in these arrows; fitted columns need none.
    EXPECT_THAT(finished, Not(HasSubstr("◄")));
    EXPECT_THAT(finished, Not(HasSubstr("►")));
}

TEST_F(TuiInTerminal, PointedAtASongInASmallTerminalItExportsTheSamplerPackage)
{
    const fs::path song = write_demo_song("Demo Song");
    // Started elsewhere: the folder comes from the command line.
    Terminal terminal(song.parent_path(), fmt::format("'{}' tui '{}'", FERROW_PROGRAM, song.string()), 100,
                      30);

    terminal.wait_for("Scanned: 4 audio files, 3 MIDI files");
    // The help bar fills once the screen has placed its focus, which on a loaded machine can come
    // after the scan's log lines.
    const std::string scanned = terminal.wait_until_ready();
    EXPECT_THAT(scanned, HasSubstr("0 Demo Song.wav")) << "scanned at start";
    EXPECT_THAT(scanned, HasSubstr("F9-Process")) << "and so does the footer";
    EXPECT_EQ(row_with(scanned, "F9-Process"), 30) << "on the terminal's last row";
    EXPECT_LT(row_with(scanned, "Scanned:"), row_with(scanned, "Path to the directory"))
        << "the log above the help bar";

    const int row = row_with(scanned, "[ ] Export sampler package");
    ASSERT_GT(row, 0);
    terminal.click(2, row);
    terminal.wait_for("[×] Export sampler package");
    terminal.keys("F9");
    const std::string finished = terminal.wait_for("Enter or q closes");
    const int tabs = row_with(finished, "Features");
    ASSERT_GT(tabs, 0);
    terminal.click(static_cast<int>(line_with(finished, "Features").find("Features")) + 2, tabs);
    const std::string features = terminal.wait_for("export_sampler");
    const fs::path manifest = song / "processed" / "sampler" / "tavrin_sampler_manifest.json";
    EXPECT_THAT(features, HasSubstr(manifest.string().substr(0, 40)))
        << "the manifest's path, from its start";
    EXPECT_THAT(features, HasSubstr("detect_sections")) << "the package is cut along sections";

    terminal.keys("q"); // Enter would press the focused tab again
    terminal.wait_for("[exit 0]");
    EXPECT_TRUE(fs::exists(manifest));
}

TEST_F(TuiInTerminal, OneClickOnAProjectChoosesIt)
{
    const fs::path second = write_album_of_two_songs();
    Terminal terminal(second.parent_path(), fmt::format("'{}' tui", FERROW_PROGRAM));
    terminal.wait_until_ready();

    terminal.keys("F5");
    const std::string found = terminal.wait_for("Found 2 project(s). Click a row to select.");
    const int row = row_with(found, "/Album/Second");
    ASSERT_GT(row, 0);
    terminal.click(10, row);
    const std::string chosen = terminal.wait_for("Song: Second Song");
    EXPECT_THAT(chosen, HasSubstr(second.string())) << "the source field";
}

TEST_F(TuiInTerminal, LeavingWithoutAFinishedRunPrintsNoFolder)
{
    // Each key waits for what the screen shows once the key before it has taken effect.
    struct Case
    {
        const char* name;
        std::function<void(Terminal&)> leave;
    };
    const std::vector<Case> cases = {
        {"q before processing",
         [](Terminal& terminal)
         {
             terminal.leave_source_field(); // where q is typed
             terminal.keys("q");
         }},
        {"Escape while processing",
         [](Terminal& terminal)
         {
             terminal.keys("F5");
             terminal.wait_for("Scanned:");
             terminal.keys("F9");
             terminal.wait_for("Esc-Cancel");
             terminal.keys("Escape");
         }},
    };
    for (const Case& c : cases)
    {
        const fs::path song = write_demo_song(fs::path(c.name) / "Demo Song");
        Terminal terminal(song, fmt::format("'{}' tui", FERROW_PROGRAM));
        terminal.wait_until_ready();
        c.leave(terminal);
        const std::string after = terminal.wait_for("[exit 0]");
        EXPECT_THAT(after, Not(HasSubstr("Output directory"))) << c.name;
    }
}

} // namespace
} // namespace ferrow
