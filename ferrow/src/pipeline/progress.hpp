// The nine steps of a processing run, their states, and the events the pipeline reports about them.
#pragma once

#include "models/enum_text.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::progress
{

enum class StepStatus
{
    PENDING,
    RUNNING,
    DONE,
    SKIPPED,
    ERROR,
};

struct StepDefinition
{
    std::string_view key;
    std::string_view label;
};

inline constexpr std::array<StepDefinition, 9> PIPELINE_STEPS{{
    {"discovery", "Discover files"},
    {"output_dirs", "Create output dirs"},
    {"bpm", "Detect BPM"},
    {"alignment", "Compute alignment"},
    {"audio", "Process audio"},
    {"midi", "Clean MIDI"},
    {"separation", "Stem separation"},
    {"advanced", "Advanced features"},
    {"reports", "Write reports"},
}};

// Seconds of a clock that never goes backwards.
double monotonic_seconds();

// One step as a display keeps it.
struct PipelineStep
{
    std::string key;
    std::string label;
    std::int64_t number = 0;
    StepStatus status = StepStatus::PENDING;
    std::optional<double> started_at; // monotonic_seconds()
    std::optional<double> finished_at;
    std::string detail;
    std::string error_msg;

    // Absent before the step started; up to `now` while it runs.
    std::optional<double> elapsed(double now) const;
    std::optional<double> elapsed() const { return elapsed(monotonic_seconds()); }
};

// The steps in order, numbered from 1, all pending.
std::vector<PipelineStep> make_steps();

// Called on the pipeline's own thread: (step key, status, detail).
using ProgressCallback = std::function<void(const std::string&, StepStatus, const std::string&)>;

// What a display does with an event: the status; the start at the step's first running event; the
// finish at done, skipped or error; a non-empty detail; and the detail of an error as its message.
// Events for unknown keys are ignored.
void apply_event(std::vector<PipelineStep>& steps, std::string_view key, StepStatus status,
                 const std::string& detail, double now = monotonic_seconds());

} // namespace ferrow::progress

namespace ferrow::models
{

template <>
struct EnumTexts<progress::StepStatus>
{
    static constexpr std::string_view name = "StepStatus";
    static constexpr std::array<std::string_view, 5> values = {"pending", "running", "done", "skipped",
                                                               "error"};
};

} // namespace ferrow::models
