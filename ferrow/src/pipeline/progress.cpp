/*
 * Builds the list of steps a display shows and folds the pipeline's events into it. make_steps
 * copies the fixed definitions into a vector, and apply_event then looks up one entry by key and
 * updates its state. Times are plain seconds from a steady clock, so only differences between them
 * carry meaning.
 */
#include "pipeline/progress.hpp"

#include <algorithm>
#include <chrono>

namespace ferrow::progress
{

double monotonic_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<double> PipelineStep::elapsed(double now) const
{
    if (!started_at)
    {
        return std::nullopt;
    }
    // A finished step stops counting: started at 10 and finished at 14 it gives 4, whatever `now`
    // is.
    return finished_at.value_or(now) - *started_at;
}

std::vector<PipelineStep> make_steps()
{
    std::vector<PipelineStep> steps;
    for (const StepDefinition& definition : PIPELINE_STEPS)
    {
        PipelineStep step;
        step.key = definition.key;
        step.label = definition.label;
        step.number = std::ssize(steps) + 1;
        steps.push_back(std::move(step));
    }
    return steps;
}

void apply_event(std::vector<PipelineStep>& steps, std::string_view key, StepStatus status,
                 const std::string& detail, double now)
{
    const auto step =
        std::find_if(steps.begin(), steps.end(), [key](const PipelineStep& s) { return s.key == key; });
    if (step == steps.end())
    {
        return;
    }
    step->status = status;
    // Later running events, such as one for each audio file, keep the first start time.
    if (status == StepStatus::RUNNING && !step->started_at)
    {
        step->started_at = now;
    }
    if (status == StepStatus::DONE || status == StepStatus::SKIPPED || status == StepStatus::ERROR)
    {
        step->finished_at = now;
    }
    if (!detail.empty())
    {
        step->detail = detail;
    }
    if (status == StepStatus::ERROR)
    {
        step->error_msg = detail;
    }
}

} // namespace ferrow::progress
