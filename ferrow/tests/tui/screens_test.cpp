// The screens built from real FINAL CUT widgets but never shown, so no terminal is needed: the
// actions run as the buttons and keys would run them, and the widgets are read back. FINAL CUT keeps
// process-wide state (one application, one status bar), so CTest runs each of these tests in a
// process of its own; run the program by hand with --gtest_filter for one test at a time.
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "tui/form_fields.hpp"
#include "tui/main_screen.hpp"
#include "tui/placeholder_input.hpp"
#include "tui/primary_button.hpp"
#include "tui/processing_screen.hpp"
#include "tui/tooltips.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ferrow::tui
{
namespace
{

namespace fs = std::filesystem;
namespace fc = finalcut;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// FINAL CUT allows one application object per process, made once and kept to the end.
TuiApplication& application()
{
    // Static, like the count and the array below, so that the arguments live as long as the
    // application, which is never deleted.
    static std::string program_name = "ferrow";
    static char* arguments[] = {program_name.data(), nullptr};
    static int argument_count = 1;
    // Built on the first call; later calls return the same object. It is allocated and left
    // undeleted, so its destructor does not run among the other statics at exit.
    static auto* app = new TuiApplication(argument_count, arguments);
    return *app;
}

// Fixture that holds one screen per test on the shared application. Members are built in declared
// order, so `app_` is bound before `screen_` takes it, and the constructor body runs once `temp_`
// and `notifications_` exist as well.
class Screens : public ::testing::Test
{
protected:
    Screens()
    {
        // Template lookups go to a folder inside the test's own temporary one, so an installed
        // template on the machine cannot change a result. The folder is not created here; a test
        // that needs a template makes it.
        screen_.set_installation_root(temp_.path() / "ferrow");
        // Messages to the user are collected in order, so a test can check both their text and
        // that there were no others.
        screen_.notify = [this](const std::string& text) { notifications_.push_back(text); };
    }

    // Two bars keep the song short. The scan test expects a duration of 5.00s for this spec, so a
    // change here has to be matched there.
    fs::path write_song(const fs::path& folder)
    {
        fixtures::SongSpec spec;
        spec.bars = 2;
        return fixtures::write_song(folder, spec).folder;
    }

    // Fills in the field only. Nothing is scanned until the test calls `scan()`.
    void set_source(const fs::path& folder)
    {
        screen_.input("source-dir").setText(fc::FString(folder.string()));
    }

    TuiApplication& app_ = application();
    TavrinPrepTUI screen_{app_};
    fixtures::TempDir temp_;
    std::vector<std::string> notifications_;
};

TEST_F(Screens, EveryTooltipBelongsToAWidgetAndFollowsFocusUpThroughContainers)
{
    for (const Tooltip& tooltip : TOOLTIPS)
    {
        // The lookup starts from the tooltip table, so an entry whose id matches no widget on the
        // screen fails at the assertion below.
        fc::FWidget* widget = screen_.widget(tooltip.widget);
        ASSERT_NE(widget, nullptr) << tooltip.widget;
        EXPECT_EQ(screen_.help_for(widget), tooltip.text);
    }
    // A widget without a tooltip and a null focus both give empty text rather than an error, so
    // help can be asked for whatever has the focus.
    EXPECT_EQ(screen_.help_for(&screen_), "") << "the screen itself has no tooltip";
    EXPECT_EQ(screen_.help_for(nullptr), "");
}

TEST_F(Screens, EmptyUnfocusedInputsShowTheirHintInAMutedColour)
{
    struct Case
    {
        std::string_view id;
        std::string_view placeholder;
    };
    for (const Case& c : {Case{"source-dir", "Source directory..."}, Case{"als-template", "(auto-detect)"}})
    {
        // A cast to a reference throws when the field is of another type, so the test fails here
        // instead of reading a wrong object.
        auto& input = dynamic_cast<PlaceholderInput&>(screen_.input(c.id));
        // Cleared first because a field may already hold text, and the hint shows only in an empty
        // one.
        input.setText("");
        EXPECT_TRUE(input.shows_placeholder()) << c.id;
        EXPECT_EQ(input.placeholder().toString(), c.placeholder);
        EXPECT_NE(input.placeholder_colour(), input.getForegroundColor())
            << c.id << ": muted, not the text colour";
        input.setText("/music");
        EXPECT_FALSE(input.shows_placeholder()) << c.id << ": text hides the hint";
    }
    auto& source = dynamic_cast<PlaceholderInput&>(screen_.input("source-dir"));
    source.setText("");
    // The text is still empty here, so focus alone must hide the hint: it needs a field that is
    // both empty and unfocused.
    source.setFocus();
    EXPECT_FALSE(source.shows_placeholder()) << "focus hides the hint";
}

TEST_F(Screens, OptionLabelsAreMutedAndTheTemplateLabelIsPlain)
{
    // The screen's own text colour is the yardstick: option labels must differ from it, and the
    // template label must equal it.
    const fc::FColor screen_text = screen_.getForegroundColor();
    for (const std::string_view id : {"target-sr", "quantize-grid", "min-note-ms"})
    {
        const auto& input = dynamic_cast<PlaceholderInput&>(screen_.input(id));
        EXPECT_NE(input.label_colour(), screen_text) << id;
    }
    // Export has to be on before the comparison, since the template label is dimmed while it is
    // off.
    screen_.checkbox("export-als").setChecked(true);
    EXPECT_EQ(dynamic_cast<PlaceholderInput&>(screen_.input("als-template")).label_colour(), screen_text);
}

TEST_F(Screens, ProcessButtonStandsOutFromPlainButtonsInBothThemes)
{
    auto& process = dynamic_cast<PrimaryButton&>(*screen_.widget("process"));
    // The names only label failures. The toggle at the end of each round is what changes the
    // theme, so the first round checks whichever theme the screen starts in.
    for (const char* theme_name : {"first", "second"})
    {
        // Fetched anew in each round, so the button is compared with the plain colours of the
        // theme now in force.
        const auto& theme = fc::FWidget::getColorTheme();
        for (const bool enabled : {false, true})
        {
            // The state is set before the colour is read because the background may depend on it.
            // Two themes, two states and three plain backgrounds make twelve comparisons.
            process.setEnable(enabled);
            const fc::FColor background = process.getBackgroundColor();
            EXPECT_NE(background, theme->button_active_bg) << theme_name << (enabled ? "" : ", disabled");
            EXPECT_NE(background, theme->button_active_focus_bg)
                << theme_name << (enabled ? "" : ", disabled");
            EXPECT_NE(background, theme->button_inactive_bg) << theme_name << (enabled ? "" : ", disabled");
        }
        screen_.toggle_theme();
    }
}

TEST_F(Screens, ProcessRunsWithWhatTheWidgetsHold)
{
    screen_.checkbox("verbose").setChecked(true);
    screen_.checkbox("requantize-midi").setChecked(true);
    screen_.input("target-sr").setText("44100");
    screen_.input("min-note-ms").setText("25");
    set_source("/music/Song");

    const FormValues values = screen_.form_values();
    EXPECT_EQ(values.source_dir, "/music/Song");
    EXPECT_EQ(values.target_sr, "44100");
    EXPECT_EQ(values.quantize_grid, "1/16");
    EXPECT_EQ(values.requantize_mode, "light") << "the first choice is selected at start";
    // The match is exact, so no other box may be ticked at start. `verbose` was ticked first yet
    // comes second: the list does not follow the order of ticking.
    EXPECT_THAT(values.checked, ElementsAre("requantize-midi", "verbose"));
    // The second argument is the folder a relative source is resolved against; this source is
    // absolute, so it stays as it is.
    const config::TavrinPrepConfig config = build_config(values, "/");
    EXPECT_TRUE(config.verbose);
    EXPECT_TRUE(config.requantize_midi);
    EXPECT_FALSE(config.dry_run);
    EXPECT_DOUBLE_EQ(config.min_note_ms, 25.0);
}

TEST_F(Screens, RequantizeModeIsChosenFromItsListOnly)
{
    auto* modes = dynamic_cast<fc::FComboBox*>(screen_.widget("requantize-mode"));
    ASSERT_NE(modes, nullptr);
    // Combo box items are counted from 1, so 3 is the third choice. The list shows "Swing" while
    // the form value is "swing", which is why the two checks below differ in case.
    modes->setCurrentItem(3);
    EXPECT_EQ(screen_.form_values().requantize_mode, "swing");

    for (fc::FObject* child : modes->getChildren())
    {
        if (auto* field = dynamic_cast<fc::FLineEdit*>(child))
        {
            // The key goes straight to the line edit inside the combo box, the one place where
            // free text could get in.
            fc::FKeyEvent typed{fc::Event::KeyPress, static_cast<fc::FKey>('x')};
            field->onKeyPress(&typed);
        }
    }
    EXPECT_EQ(modes->getText().toString(), "Swing") << "a typed mode would match no choice";
    EXPECT_EQ(screen_.form_values().requantize_mode, "swing");
}

TEST_F(Screens, ProcessBeforeAScanOnlyWarns)
{
    EXPECT_FALSE(screen_.process_enabled());
    // Called although the button is disabled: the F9 key also leads to processing, so `process()`
    // has to refuse by itself and not rely on the button's state.
    screen_.process();
    EXPECT_THAT(notifications_, ElementsAre("Scan a directory first before processing."));
    EXPECT_EQ(screen_.processing_screen(), nullptr);
}

TEST_F(Screens, ProcessWithAnSrThatIsNoNumberWarnsNamingTheField)
{
    set_source(write_song(temp_.path() / "Song"));
    // Without a scan first, `process()` would stop at its scan warning and never reach the check
    // of the number.
    screen_.scan();
    screen_.input("target-sr").setText("fast");
    screen_.process();
    // One message in total also means that the scan raised none. The assertion ends the test
    // before `notifications_[0]` could be read from an empty list.
    ASSERT_EQ(notifications_.size(), 1U);
    EXPECT_THAT(notifications_[0], HasSubstr("SR must be a whole number of Hz"));
    EXPECT_EQ(screen_.processing_screen(), nullptr);
}

TEST_F(Screens, ExportCheckboxEnablesTheTemplateAndFillsTheFirstCandidate)
{
    fc::FLineEdit& template_input = screen_.input("als-template");
    fc::FCheckBox& export_box = screen_.checkbox("export-als");
    EXPECT_FALSE(template_input.isEnabled()) << "off at start";

    // This path lies under the installation root set by the fixture and is the first place
    // searched, ahead of any `Example.als`.
    const fs::path installed = temp_.path() / "ferrow" / "templates" / "Ableton 12 Template.als";
    fs::create_directories(installed.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // checkbox looks for it. Its content is no real template; the search needs only that it
    // exists.
    std::ofstream(installed) << "template";
    export_box.setChecked(true);
    EXPECT_TRUE(template_input.isEnabled());
    EXPECT_EQ(template_input.getText().toString(), installed.string());

    export_box.setChecked(false);
    EXPECT_FALSE(template_input.isEnabled());
    EXPECT_EQ(template_input.getText().toString(), installed.string()) << "turning off keeps the text";

    template_input.setText("/my/own.als");
    // The installed file still exists, so this would overwrite the typed path if filling in did
    // not depend on the field being empty.
    export_box.setChecked(true);
    EXPECT_EQ(template_input.getText().toString(), "/my/own.als") << "a typed template is left alone";
}

TEST_F(Screens, TemplateFieldIsDimmedWhileExportIsOff)
{
    auto& template_input = dynamic_cast<PlaceholderInput&>(screen_.input("als-template"));
    fc::FCheckBox& export_box = screen_.checkbox("export-als");
    // Reads the colours afresh at each call, in the order text, background, label; the indexes 0
    // to 2 below rely on that order.
    const auto colours = [&template_input]
    {
        return std::vector<fc::FColor>{template_input.getForegroundColor(),
                                       template_input.getBackgroundColor(), template_input.label_colour()};
    };
    // Taken before the box is touched, since export is off at start. It serves again at the end to
    // show that switching off restores each of the three colours.
    const std::vector<fc::FColor> off = colours();

    export_box.setChecked(true);
    const std::vector<fc::FColor> on = colours();
    const auto& theme = fc::FWidget::getColorTheme();
    EXPECT_EQ(on[0], theme->inputfield_active_fg);
    EXPECT_EQ(on[1], theme->inputfield_active_bg);
    EXPECT_EQ(on[2], screen_.getForegroundColor()) << "the label as the screen's other labels";
    // Some themes keep the text colour of a disabled input; the background always changes.
    EXPECT_NE(off[1], on[1]) << "the input while off";
    EXPECT_NE(off[2], on[2]) << "the label while off";

    export_box.setChecked(false);
    EXPECT_EQ(colours(), off) << "dimmed again";
}

TEST_F(Screens, ScanShowsTheInventoryAndEnablesProcess)
{
    const fs::path song = write_song(temp_.path() / "Demo Song");
    set_source(song);
    screen_.scan();

    const std::vector<Row> rows = screen_.inventory().rows();
    // Four audio files and three MIDI files, the same counts as in the log. Audio rows come first,
    // so the last index, 6, is a MIDI file.
    ASSERT_EQ(rows.size(), 7U);
    EXPECT_THAT(rows[0],
                ElementsAre("-", "audio_full_mix", "full_mix", "0 Demo Song.wav", "48000", "2", "5.00s"));
    EXPECT_THAT(rows[6], ElementsAre("-", "midi", "-", "Keys.mid", "-", "-", "-"));
    EXPECT_THAT(screen_.log().lines(),
                ElementsAre("Scanned: 4 audio files, 3 MIDI files", "Song: Demo Song"));
    EXPECT_TRUE(screen_.process_enabled());
}

TEST_F(Screens, ScanOfAFolderWithoutFilesSearchesBelowAndSelectingAProjectScansIt)
{
    // The song sits one level below the folder that is scanned, so that folder has no project
    // files of its own and the search below it starts.
    const fs::path song = write_song(temp_.path() / "Album" / "Demo Song");
    set_source(temp_.path() / "Album");
    screen_.scan();
    // The search reports back through the task queue, and nothing drains that queue in a test.
    // This runs pending tasks until the table has a row; before that the checks below would see it
    // empty.
    app_.tasks().run_pending_until([this] { return !screen_.projects_table().rows().empty(); });

    EXPECT_THAT(screen_.projects_table().rows(), ElementsAre(ElementsAre("Demo Song", song.string())));
    const std::vector<std::string> log = screen_.log().lines();
    EXPECT_THAT(log, Contains("No project files in " + (temp_.path() / "Album").string() +
                              ", scanning subdirectories..."));
    EXPECT_THAT(log, Contains("Found 1 project(s). Click a row to select."));

    screen_.select_project(5); // no such row
    EXPECT_TRUE(screen_.inventory().rows().empty());
    // Rows are counted from 0. Selecting one writes its folder into the source field and scans it
    // before returning, so no tasks need to run before the checks.
    screen_.select_project(0);
    EXPECT_EQ(screen_.input("source-dir").getText().toString(), song.string());
    EXPECT_EQ(screen_.inventory().rows().size(), 7U);
}

// The list view inside a table: the widget that takes the keys.
fc::FListView& list_view(Table& table)
{
    // Returns the first list view among the children. A change of width replaces that object, so
    // callers look it up again at each use instead of keeping the reference.
    for (fc::FObject* child : table.getChildren())
    {
        if (auto* view = dynamic_cast<fc::FListView*>(child))
        {
            return *view;
        }
    }
    throw std::logic_error("a table without its list view");
}

void press(fc::FListView& view, fc::FKey key)
{
    // The event is handed directly to the view and not queued, so the key takes effect before this
    // returns and the view needs no focus.
    fc::FKeyEvent event{fc::Event::KeyPress, key};
    view.onKeyPress(&event);
}

TEST_F(Screens, ANewWidthRefitsTheColumnsKeepingRowsCursorFocusAndChoice)
{
    Table table(&screen_, {{"Song Title", 40}, {"Directory", 80}}, Table::Cursor::row);
    std::vector<std::size_t> chosen;
    table.on_row_chosen([&chosen](std::size_t row) { chosen.push_back(row); });
    const std::vector<Row> rows = {{"One", "/music/one"}, {"Two", "/music/two"}, {"Three", "/music/three"}};
    table.set_rows(rows);
    // Within 80 columns: the screen is no wider without a terminal, and a table no wider than it.
    table.setGeometry(fc::FPoint{1, 1}, fc::FSize{80, 8});
    // 36 + 37 = 73, which is 7 less than the table's width of 80. The wanted widths, 40 and 80, do
    // not fit, so the columns share the space almost equally and the second gets the odd cell.
    EXPECT_THAT(table.column_widths(), ElementsAre(36, 37));
    // Two presses take the cursor from row 0 to row 2, a position that a rebuilt list would not
    // have by default.
    press(list_view(table), fc::FKey::Down);
    press(list_view(table), fc::FKey::Down);
    list_view(table).setFocus();
    // Kept only to compare addresses. The old view may be gone after the resize, so this pointer
    // must not be dereferenced.
    const fc::FListView* before = &list_view(table);

    table.setGeometry(fc::FPoint{1, 1}, fc::FSize{60, 8});
    EXPECT_NE(&list_view(table), before) << "a list view cannot change its columns: a new one is drawn";
    // 26 + 27 = 53, again 7 less than the new width of 60.
    EXPECT_THAT(table.column_widths(), ElementsAre(26, 27));
    EXPECT_EQ(table.rows(), rows);
    EXPECT_EQ(table.current_index(), 2U);
    EXPECT_TRUE(list_view(table).hasFocus());
    press(list_view(table), fc::FKey::Return);
    EXPECT_THAT(chosen, ElementsAre(2U)) << "Enter on the new list view chooses the row under the cursor";

    table.set_row(0, {"Uno", "/music/uno"});
    // Only the height changes, from 8 to 12, so the edited row must survive a resize that does not
    // refit the columns.
    table.setGeometry(fc::FPoint{1, 1}, fc::FSize{60, 12});
    EXPECT_EQ(table.rows()[0], (Row{"Uno", "/music/uno"})) << "same width, same list view, rows still edited";
}

TEST_F(Screens, OneClickOnARowChoosesItAndAClickOnTheHeaderDoesNot)
{
    Table table(&screen_, {{"Song Title", 40}, {"Directory", 80}}, Table::Cursor::row);
    std::vector<std::size_t> chosen;
    table.on_row_chosen([&chosen](std::size_t row) { chosen.push_back(row); });
    table.set_rows({{"One", "/music/one"}, {"Two", "/music/two"}});
    table.setGeometry(fc::FPoint{1, 1}, fc::FSize{60, 8});
    const auto click = [&table](int x, int y)
    {
        fc::FMouseEvent down{fc::Event::MouseDown, fc::FPoint{x, y}, fc::MouseButton::Left};
        list_view(table).onMouseDown(&down);
        fc::FMouseEvent up{fc::Event::MouseUp, fc::FPoint{x, y}, fc::MouseButton::Left};
        list_view(table).onMouseUp(&up);
    };

    click(10, 3); // the second row: the header sits in the frame's top line
    click(10, 1);
    click(10, 6); // below the last row
    EXPECT_THAT(chosen, ElementsAre(1U));
}

TEST_F(Screens, CancellingARunSaysSoAndHandsBackNoFolder)
{
    config::TavrinPrepConfig config;
    config.source_dir = write_song(temp_.path() / "Demo Song");
    // The outer optional tells whether the callback ran, the inner one whether it brought a
    // folder. A cancelled run must give an outer value that holds an empty inner one. Declared
    // before the screen, whose callback refers to it.
    std::optional<std::optional<fs::path>> dismissed;
    ProcessingScreen processing(config, app_, &screen_,
                                [&dismissed](const auto& folder) { dismissed = folder; });
    processing.start();
    // No tasks are run after this: when the call returns, the callback has been made and both log
    // lines are there.
    processing.cancel_screen();

    ASSERT_TRUE(dismissed.has_value());
    EXPECT_EQ(*dismissed, std::nullopt);
    EXPECT_THAT(processing.log().lines(),
                Contains("Cancelling: the run stops when its current step ends..."));
    EXPECT_THAT(processing.log().lines(), Contains("Cancelled."));
    EXPECT_FALSE(fs::exists(config.source_dir / "processed" / "reports" / "manifest.json"));
}

TEST_F(Screens, ProcessingScreenShowsStepsResultsAndHandsBackTheFolder)
{
    config::TavrinPrepConfig config;
    config.source_dir = write_song(temp_.path() / "Demo Song");
    std::optional<std::optional<fs::path>> dismissed;
    ProcessingScreen processing(config, app_, &screen_,
                                [&dismissed](const auto& folder) { dismissed = folder; });
    // The steps are listed before the run starts, with the time and detail columns blank.
    EXPECT_THAT(processing.step_table().rows()[0], ElementsAre("1", "Discover files", "[ ]", "", ""));

    processing.start();
    processing.close_screen();
    EXPECT_FALSE(dismissed.has_value()) << "Close does nothing before the run has finished";
    // Drains the task queue until the run reports its end; the step table and the results are read
    // only after that.
    app_.tasks().run_pending_until([&processing] { return processing.finished(); });

    for (const Row& row : processing.step_table().rows())
    {
        EXPECT_THAT(row[2], testing::AnyOf("[ok]", "[--]")) << row[1];
    }
    // Row 2 is the third step and column 3 its elapsed time. The time varies from run to run, so
    // only its form is checked: seconds with one decimal.
    EXPECT_THAT(processing.step_table().rows()[2][3], testing::MatchesRegex("[0-9]+\\.[0-9]s"));
    EXPECT_TRUE(processing.results_visible());
    EXPECT_EQ(processing.results().table(0).rows().size(), 4U);
    EXPECT_THAT(processing.results().table(3).rows(), IsEmpty());
    processing.close_screen();
    ASSERT_TRUE(dismissed.has_value());
    // No output folder was set in the configuration, so the default, `processed` inside the source
    // folder, is handed back.
    EXPECT_EQ(*dismissed, config.source_dir / "processed");
}

} // namespace
} // namespace ferrow::tui
