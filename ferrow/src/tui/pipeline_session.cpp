#include "tui/pipeline_session.hpp"

#include "console/console.hpp"
#include "files/output_error.hpp"
#include "files/run_footprint.hpp"
#include "pipeline/pipeline.hpp"

#include <exception>

namespace ferrow::tui
{
namespace
{

// Thrown through the pipeline at a step boundary when the user cancels. Deliberately no
// std::exception: the steps turn those into warnings and go on, and this must end the run.
struct RunCancelled
{
};

} // namespace

PipelineSession::PipelineSession(config::TavrinPrepConfig config, UiTaskQueue& queue, SessionView view)
    : config_(std::move(config)), queue_(queue), view_(std::move(view))
{
}

PipelineSession::~PipelineSession()
{
    if (worker_.joinable())
    {
        // The screen that owns this session is going away: nothing may reach its widgets any more.
        view_ = SessionView{[](const progress::PipelineStep&) {}, [](const std::vector<std::string>&) {},
                            [](const models::ProcessingManifest&) {}, [](bool) {}, [] {}};
        cancel();
    }
}

void PipelineSession::start()
{
    worker_ = std::thread([this] { work(); });
}

void PipelineSession::cancel()
{
    cancel_requested_ = true;
    if (worker_.joinable())
    {
        queue_.run_pending_until([this] { return finished_; });
    }
    output_folder_.reset();
}

void PipelineSession::work()
{
    std::vector<std::string> error_lines;
    std::optional<models::ProcessingManifest> manifest;
    {
        const console::ScopedSinks sinks(capture_, capture_);
        queue_.post([this] { view_.set_timers(true); });
        files::RunFootprint footprint;
        try
        {
            manifest = pipeline::run_pipeline(
                config_, [this](const std::string& key, progress::StepStatus status,
                                const std::string& detail) { on_progress(key, status, detail); });
        }
        catch (const RunCancelled&)
        {
            error_lines = {"", "Cancelled."};
        }
        catch (const files::OutputLocationError& error)
        {
            // As on the command line: a run whose output location failed leaves the song folder as it was.
            footprint.take_back();
            error_lines = {"", std::string("ERROR: ") + error.what()};
        }
        catch (const std::exception& error)
        {
            error_lines = {"", std::string("ERROR: ") + error.what()};
        }
        catch (...)
        {
            // Escaping the worker would end the program with the terminal still in full-screen mode.
            error_lines = {"", "ERROR: the run failed for an unknown reason"};
        }
    }
    std::vector<std::string> last_lines = capture_.drain_all();
    last_lines.insert(last_lines.end(), error_lines.begin(), error_lines.end());
    finish(std::move(last_lines), std::move(manifest));
}

void PipelineSession::on_progress(const std::string& key, progress::StepStatus status,
                                  const std::string& detail)
{
    if (cancel_requested_ && status == progress::StepStatus::RUNNING)
    {
        throw RunCancelled{};
    }
    const std::optional<progress::PipelineStep> step = tracker_.apply(key, status, detail);
    if (!step)
    {
        return;
    }
    queue_.post_and_wait(
        [this, &step]
        {
            try
            {
                view_.show_step(*step);
            }
            catch (const std::exception&)
            {
                // A row that cannot be redrawn is not worth stopping the run for.
            }
        });
}

void PipelineSession::finish(std::vector<std::string> last_lines,
                             std::optional<models::ProcessingManifest> manifest)
{
    queue_.post(
        [this, last_lines = std::move(last_lines), manifest = std::move(manifest)]
        {
            worker_.join(); // it has nothing left to do but return
            view_.append_log(last_lines);
            if (manifest)
            {
                output_folder_ = config_.resolved_output_dir();
                view_.show_results(*manifest);
            }
            view_.set_timers(false);
            finished_ = true;
            view_.finished();
        });
}

void PipelineSession::drain_log()
{
    const std::vector<std::string> lines = capture_.drain_lines();
    if (!lines.empty())
    {
        view_.append_log(lines);
    }
}

void PipelineSession::refresh_running_steps()
{
    for (const progress::PipelineStep& step : tracker_.steps())
    {
        if (step.status == progress::StepStatus::RUNNING)
        {
            view_.show_step(step);
        }
    }
}

} // namespace ferrow::tui
