/*
 * Guards the step records with one mutex and hands out copies, so a caller can read its result
 * without the lock while further events change the originals.
 */
#include "tui/step_tracker.hpp"

#include <algorithm>

namespace ferrow::tui
{

std::optional<progress::PipelineStep> StepTracker::apply(const std::string& key, progress::StepStatus status,
                                                         const std::string& detail, double now)
{
    const std::lock_guard lock(mutex_);
    progress::apply_event(steps_, key, status, detail, now);
    // Looked up after the event is applied, so the copy carries the new state.
    const auto step = std::find_if(steps_.begin(), steps_.end(),
                                   [&key](const progress::PipelineStep& s) { return s.key == key; });
    return step == steps_.end() ? std::nullopt : std::optional(*step);
}

std::vector<progress::PipelineStep> StepTracker::steps() const
{
    const std::lock_guard lock(mutex_);
    return steps_;
}

} // namespace ferrow::tui
