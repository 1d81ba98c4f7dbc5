// The processing screen: the pipeline on a worker thread, a live table of its nine steps, its console
// output as a log and, once it has finished, tables of the results. Escape cancels at any time (the
// pipeline stops before its next step); Enter or q close it once the run has finished. It takes the
// place of the main screen's widgets inside the main window (a second modal window does not draw
// reliably in FINAL CUT 0.8 next to the main screen's drop-down).
#pragma once

#include "models/config.hpp"
#include "tui/pipeline_session.hpp"
#include "tui/tui_application.hpp"
#include "tui/widgets.hpp"

#include "tui/final_cut.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace ferrow::tui
{

class ProcessingScreen final : public finalcut::FWidget
{
public:
    using Dismissed = std::function<void(const std::optional<std::filesystem::path>&)>;

    // `on_dismissed` receives the output folder of a finished run, or none after an error or a cancel.
    ProcessingScreen(config::TavrinPrepConfig config, TuiApplication& app, finalcut::FWidget* parent,
                     Dismissed on_dismissed);
    ~ProcessingScreen() override;

    // Starts the run.
    void start();
    void layout(std::size_t width, std::size_t height);

    // Enter and q: dismisses with the run's output folder once finished; does nothing before.
    void close_screen();
    // Escape: stops the run if it still goes and dismisses without a folder.
    void cancel_screen();

    bool finished() const { return session_.finished(); }

    Table& step_table() { return step_table_; }
    Log& log() { return log_; }
    TabbedTables& results() { return results_; }
    bool results_visible() const { return results_.isVisible(); }

protected:
    void onKeyPress(finalcut::FKeyEvent* event) override;
    void onTimer(finalcut::FTimerEvent* event) override;

private:
    SessionView session_view();
    void show_results(const models::ProcessingManifest& manifest);
    void set_timers(bool running);
    void dismiss(std::optional<std::filesystem::path> folder);

    Dismissed on_dismissed_;
    finalcut::FLabel header_{this};
    Table step_table_;
    Log log_{this};
    TabbedTables results_;
    finalcut::FLabel status_{"  Running...", this}; // above the footer, which holds Cancel
    PipelineSession session_;
    int drain_timer_ = 0;
    int clock_timer_ = 0;
    bool dismissed_ = false;
};

} // namespace ferrow::tui
