// One processing run on a worker thread: the pipeline's console output captured for the log, its
// progress events turned into step rows, and its results, all handed to the UI thread through the
// task queue. Knows nothing of widgets; the screen supplies what to do with each piece.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"
#include "tui/capture_buffer.hpp"
#include "tui/step_tracker.hpp"
#include "tui/ui_task_queue.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ferrow::tui
{

// What the screen does with the run's news; every call comes on the UI thread.
struct SessionView
{
    std::function<void(const progress::PipelineStep&)> show_step;
    std::function<void(const std::vector<std::string>&)> append_log;
    std::function<void(const models::ProcessingManifest&)> show_results;
    std::function<void(bool running)> set_timers; // on when the run starts, off when it ends
    std::function<void()> finished;
};

class PipelineSession
{
public:
    PipelineSession(config::TavrinPrepConfig config, UiTaskQueue& queue, SessionView view);
    ~PipelineSession(); // cancels a run still going and waits for it
    PipelineSession(const PipelineSession&) = delete;
    PipelineSession& operator=(const PipelineSession&) = delete;

    // Starts the worker. The process-wide console sinks point at this run's capture until it ends, so
    // only one session may run at a time.
    void start();

    // UI thread: asks the pipeline to stop before its next step and waits for the worker, running the
    // UI tasks it hands over meanwhile. Files already written stay (each is written whole).
    void cancel();

    // UI thread, from the timers: the captured lines so far into the log; the time of running steps.
    void drain_log();
    void refresh_running_steps();

    // UI thread.
    bool finished() const { return finished_; }
    // The output folder of a run that completed; none while running and after an error or a cancel.
    const std::optional<std::filesystem::path>& output_folder() const { return output_folder_; }

private:
    void work();
    void on_progress(const std::string& key, progress::StepStatus status, const std::string& detail);
    void finish(std::vector<std::string> last_lines, std::optional<models::ProcessingManifest> manifest);

    config::TavrinPrepConfig config_;
    UiTaskQueue& queue_;
    SessionView view_;
    CaptureBuffer capture_;
    StepTracker tracker_;
    std::atomic<bool> cancel_requested_{false};
    bool finished_ = false;
    std::optional<std::filesystem::path> output_folder_;
    std::thread worker_;
};

} // namespace ferrow::tui
