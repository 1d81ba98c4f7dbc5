/*
 * Shows one pipeline session and passes keys and timer ticks back to it. The session reports
 * through the callbacks made in session_view(): a changed step replaces its table row, log lines
 * are appended, a manifest fills the result tabs, and the running flag starts or stops the two
 * timers. start() sets the run going once the screen is built. Enter, q and Escape all leave
 * through dismiss(), which calls the owner back at most once.
 */
#include "tui/processing_screen.hpp"

#include "tui/table_rows.hpp"

namespace ferrow::tui
{
namespace
{

namespace fc = finalcut;

constexpr std::size_t step_table_max_height = 14;
constexpr std::size_t results_max_height = 14;
constexpr std::size_t log_min_height = 6;
constexpr int drain_interval_ms = 100;
constexpr int clock_interval_ms = 500;

// show_results() addresses these tabs by position, 0 to 3, so a reordering here must be matched
// there, as must a change of columns in the row builders.
std::vector<TabbedTables::Tab> result_tabs()
{
    return {{"Stems", {{"File", 36}, {"Type", 12}, {"Generated", 10}, {"Steps", 60}}},
            {"MIDI", {{"File", 36}, {"Steps", 80}}},
            {"Features", {{"Feature", 22}, {"Mode", 8}, {"Confidence", 11}, {"Recommendation", 70}}},
            {"Warnings", {{"Warning", 120}}}};
}

} // namespace

// session_ is declared after the widgets its callbacks write to, so it is built after them and
// destroyed before them. config is not moved into it because the body still reads source_dir.
ProcessingScreen::ProcessingScreen(config::TavrinPrepConfig config, TuiApplication& app, fc::FWidget* parent,
                                   Dismissed on_dismissed)
    : fc::FWidget(parent), on_dismissed_(std::move(on_dismissed)),
      step_table_(this, {{"#", 4}, {"Step", 22}, {"Status", 8}, {"Time", 9}, {"Detail", 80}}),
      results_(this, result_tabs()), session_(config, app.tasks(), session_view())
{
    header_.setText("Processing " + config.source_dir.string());
    header_.setEmphasis();
    const double now = progress::monotonic_seconds();
    for (const progress::PipelineStep& step : progress::make_steps())
    {
        // Rows must go in by step number from 1 without gaps, since session_view() finds a step's
        // row as number - 1.
        step_table_.add_row(step_row(step, now));
    }
    results_.setVisible(false);
    results_.hide();
    layout(80, 40);
}

ProcessingScreen::~ProcessingScreen()
{
    // This runs before the members are destroyed, so no timer is left that could bring onTimer()
    // to a session_ already gone.
    delOwnTimers();
}

SessionView ProcessingScreen::session_view()
{
    return {[this](const progress::PipelineStep& step)
            {
                step_table_.set_row(static_cast<std::size_t>(step.number - 1),
                                    step_row(step, progress::monotonic_seconds()));
            },
            [this](const std::vector<std::string>& lines) { log_.add_lines(lines); },
            [this](const models::ProcessingManifest& manifest) { show_results(manifest); },
            [this](bool running) { set_timers(running); },
            [this]
            {
                status_.setText("  Finished: Enter or q closes");
                if (isShown())
                {
                    redraw();
                }
            }};
}

// Stacks header, steps, log, results and status line from top to bottom. With 40 rows, nine steps
// and visible results, the steps take min(14, 9 + 3) = 12 rows from row 2, which leaves 40 - 14 =
// 26; the results get min(14, 26 - 6) = 14, the log the other 12, and the status line row 40.
void ProcessingScreen::layout(std::size_t width, std::size_t rows)
{
    setGeometry(fc::FPoint{1, 1}, fc::FSize{width, rows});
    const auto height = static_cast<int>(rows);
    header_.setGeometry(fc::FPoint{1, 1}, fc::FSize{width, 1});
    int y = 2;
    const std::size_t steps_height =
        std::min<std::size_t>(step_table_max_height, progress::PIPELINE_STEPS.size() + 3);
    step_table_.setGeometry(fc::FPoint{1, y}, fc::FSize{width, steps_height});
    y += static_cast<int>(steps_height);
    const int status_row = height; // just above the footer
    const auto available = static_cast<std::size_t>(std::max(status_row - y, 0));
    // Results get room only if at least six rows are left to them beside the smallest log: 12
    // available rows split into 6 and 6, while 11 all go to the log.
    const std::size_t results_height = results_.isVisible() && available > log_min_height + 5
                                           ? std::min(results_max_height, available - log_min_height)
                                           : 0;
    const std::size_t log_height = std::max(available - results_height, log_min_height);
    log_.setGeometry(fc::FPoint{1, y}, fc::FSize{width, log_height});
    log_.scrollToEnd();
    y += static_cast<int>(log_height);
    const std::size_t tabs_height = std::max<std::size_t>(results_height, 5);
    results_.setGeometry(fc::FPoint{1, y}, fc::FSize{width, tabs_height});
    results_.layout(width, tabs_height);
    // The whole row: the main screen's widgets drew here before this screen took their place.
    status_.setGeometry(fc::FPoint{1, status_row}, fc::FSize{width, 1});
}

void ProcessingScreen::start()
{
    session_.start();
}

void ProcessingScreen::show_results(const models::ProcessingManifest& manifest)
{
    const ResultTables tables = result_tables(manifest);
    results_.table(0).set_rows(tables.stems);
    results_.table(1).set_rows(tables.midi);
    results_.table(2).set_rows(tables.features);
    results_.table(3).set_rows(tables.warnings);
    // Must come before layout(), which reserves rows for the results only when they are visible.
    results_.setVisible(true);
    layout(getWidth(), getHeight());
    if (isShown())
    {
        results_.show();
        redraw();
    }
}

void ProcessingScreen::set_timers(bool running)
{
    if (running)
    {
        drain_timer_ = addTimer(drain_interval_ms);
        clock_timer_ = addTimer(clock_interval_ms);
        return;
    }
    delOwnTimers();
    // Zeroed along with the timers, so that onTimer() no longer compares events with the ids of
    // deleted timers.
    drain_timer_ = 0;
    clock_timer_ = 0;
}

void ProcessingScreen::onTimer(fc::FTimerEvent* event)
{
    if (event->getTimerId() == drain_timer_)
    {
        session_.drain_log();
    }
    else if (event->getTimerId() == clock_timer_)
    {
        session_.refresh_running_steps();
    }
}

void ProcessingScreen::onKeyPress(fc::FKeyEvent* event)
{
    const fc::FKey key = event->key();
    if (key == fc::FKey::Escape || key == fc::FKey::Escape_mintty)
    {
        cancel_screen();
    }
    else if (key == fc::FKey::Enter || key == fc::FKey::Return || key == static_cast<fc::FKey>('q'))
    {
        close_screen();
    }
    else
    {
        // Other keys take the toolkit's usual path, and the early return leaves it to that path
        // whether they count as accepted.
        fc::FWidget::onKeyPress(event);
        return;
    }
    // Handled or deliberately ignored: these keys must not reach the main screen behind.
    event->accept();
}

void ProcessingScreen::close_screen()
{
    if (session_.finished())
    {
        dismiss(session_.output_folder());
    }
}

void ProcessingScreen::cancel_screen()
{
    if (!session_.finished())
    {
        // The run stops at its next step; until then the screen must say why it does not close.
        log_.add_lines({"", "Cancelling: the run stops when its current step ends..."});
        if (isShown())
        {
            redraw();
            // Sends the message to the terminal now, because the event loop gets no turn until
            // cancel() below has returned.
            forceTerminalUpdate();
        }
    }
    session_.cancel();
    // Escape gives no folder even after a finished run; only close_screen() passes one on.
    dismiss(std::nullopt);
}

void ProcessingScreen::dismiss(std::optional<std::filesystem::path> folder)
{
    if (dismissed_)
    {
        return;
    }
    // Set before the callback, so a dismissal made from within it returns at once.
    dismissed_ = true;
    set_timers(false);
    on_dismissed_(folder);
}

} // namespace ferrow::tui
