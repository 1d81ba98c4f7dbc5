/*
 * Checks the step list the pipeline reports its progress with. A fresh list has to mirror
 * PIPELINE_STEPS entry by entry, and events then change it through apply_event, which finds a step
 * by its key. The times are plain numbers passed in by the tests, so no clock is involved.
 */
#include "pipeline/progress.hpp"

#include <gtest/gtest.h>

namespace ferrow::progress
{
namespace
{

TEST(PipelineSteps, StartPendingAndNumberedInRunOrder)
{
    const std::vector<PipelineStep> steps = make_steps();
    ASSERT_EQ(steps.size(), PIPELINE_STEPS.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ(steps[i].key, PIPELINE_STEPS[i].key);
        EXPECT_EQ(steps[i].label, PIPELINE_STEPS[i].label);
        EXPECT_EQ(steps[i].number, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(steps[i].status, StepStatus::PENDING);
        EXPECT_FALSE(steps[i].elapsed());
    }
    EXPECT_EQ(steps.back().key, "reports");
    EXPECT_EQ(models::to_string(StepStatus::SKIPPED), "skipped");
}

TEST(PipelineSteps, KeepTimesDetailsAndErrorsFromEvents)
{
    std::vector<PipelineStep> steps = make_steps();
    // Indexes 4, 2 and 6 stand for audio, bpm and separation, so reordering the steps breaks this
    // test. The reference also needs apply_event to update elements in place.
    PipelineStep& audio = steps[4];

    apply_event(steps, "audio", StepStatus::RUNNING, "", 10.0);
    apply_event(steps, "audio", StepStatus::RUNNING, "1 Drums.wav", 11.0);
    EXPECT_EQ(audio.status, StepStatus::RUNNING);
    EXPECT_EQ(audio.started_at, 10.0);
    EXPECT_EQ(audio.detail, "1 Drums.wav");
    // The second RUNNING event at 11.0 does not restart the step: 12.5 - 10.0 = 2.5.
    EXPECT_EQ(audio.elapsed(12.5), 2.5);

    apply_event(steps, "audio", StepStatus::DONE, "", 13.0);
    EXPECT_EQ(audio.detail, "1 Drums.wav");
    // Once the step is done its end time counts, not the time passed in: 13.0 - 10.0 = 3.0.
    EXPECT_EQ(audio.elapsed(99.0), 3.0);

    apply_event(steps, "bpm", StepStatus::RUNNING, "", 1.0);
    apply_event(steps, "bpm", StepStatus::ERROR, "BPM detection failed: boom", 2.0);
    EXPECT_EQ(steps[2].error_msg, "BPM detection failed: boom");
    EXPECT_EQ(steps[2].elapsed(5.0), 1.0);

    apply_event(steps, "separation", StepStatus::SKIPPED, "Not requested", 3.0);
    EXPECT_EQ(steps[6].status, StepStatus::SKIPPED);
    EXPECT_FALSE(steps[6].elapsed(4.0));
    EXPECT_EQ(steps[6].error_msg, "");

    // An unknown key passes as long as the call does not throw.
    apply_event(steps, "no_such_step", StepStatus::DONE, "", 3.0);
}

} // namespace
} // namespace ferrow::progress
