// The nine step records of one run, changed by the pipeline's progress events on its thread and read
// by the UI thread; every access is serialised.
#pragma once

#include "pipeline/progress.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::tui
{

class StepTracker
{
public:
    StepTracker() : steps_(progress::make_steps()) {}

    // Applies one event; returns the step as it is now, none for an unknown key.
    std::optional<progress::PipelineStep> apply(const std::string& key, progress::StepStatus status,
                                                const std::string& detail,
                                                double now = progress::monotonic_seconds());

    std::vector<progress::PipelineStep> steps() const;

private:
    mutable std::mutex mutex_;
    std::vector<progress::PipelineStep> steps_;
};

} // namespace ferrow::tui
