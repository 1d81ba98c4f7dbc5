// The hand-over between worker threads and the UI thread: captured console text and queued calls.
#include "tui/capture_buffer.hpp"
#include "tui/ui_task_queue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ferrow::tui
{
namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CaptureBuffer, DrainsCompleteLinesTrimmedWithoutBlanks)
{
    // Single-threaded, so each drain's result is fully settled by the writes before it.
    CaptureBuffer buffer;
    // One write holds a finished line with leading spaces, an empty line, a line of spaces and an
    // unfinished line. Only the first may come back, without its two leading spaces.
    buffer.write("  Step 1: Discovering files...\n\n   \n  Found 4 audio");
    EXPECT_THAT(buffer.drain_lines(), ElementsAre("Step 1: Discovering files..."))
        << "the unfinished line waits";
    // Completes the held text across two writes; the carriage return must be trimmed along with
    // the newline.
    buffer.write(" files\r\n");
    EXPECT_THAT(buffer.drain_lines(), ElementsAre("Found 4 audio files"));
    EXPECT_THAT(buffer.drain_lines(), IsEmpty()) << "each line is handed over once";
    buffer.write("Done without newline");
    EXPECT_THAT(buffer.drain_all(), ElementsAre("Done without newline"));
}

TEST(CaptureBuffer, LosesNothingWhileAnotherThreadWrites)
{
    CaptureBuffer buffer;
    constexpr int line_count = 2000;
    std::thread writer(
        [&buffer]
        {
            for (int i = 0; i < line_count; ++i)
            {
                buffer.write("line ");
                // Each line arrives in two writes, so a drain can fall between them and must not
                // hand over "line " alone.
                buffer.write(std::to_string(i) + "\n");
            }
        });
    std::vector<std::string> lines;
    // Polls without sleeping. A lost line would keep this loop running rather than fail an
    // assertion.
    while (lines.size() < static_cast<std::size_t>(line_count))
    {
        for (std::string& line : buffer.drain_lines())
        {
            lines.push_back(std::move(line));
        }
    }
    // Joined before the checks, because a failing ASSERT_EQ returns at once and destroying a
    // joinable std::thread ends the process.
    writer.join();
    for (int i = 0; i < line_count; ++i)
    {
        ASSERT_EQ(lines[static_cast<std::size_t>(i)], "line " + std::to_string(i));
    }
}

TEST(UiTaskQueue, RunsPostedCallsInOrderOnTheDrainingThread)
{
    UiTaskQueue queue;
    std::vector<int> order;
    queue.post([&order] { order.push_back(1); });
    queue.post([&order] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "nothing runs before the UI thread drains";
    EXPECT_EQ(queue.run_pending(), 2U);
    EXPECT_THAT(order, ElementsAre(1, 2));
}

TEST(UiTaskQueue, WorkerWaitingForTheUiThreadIsServedWhileTheUiThreadWaitsForIt)
{
    UiTaskQueue queue;
    const std::thread::id ui_thread = std::this_thread::get_id();
    std::atomic<bool> done{false};
    std::vector<std::thread::id> ran_on;
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 3; ++i)
            {
                queue.post_and_wait([&ran_on] { ran_on.push_back(std::this_thread::get_id()); });
            }
            // Set after the third post_and_wait has returned, so the drain below is not told to
            // stop while a call is outstanding.
            done = true;
        });
    // Must come before the join: joining first would block this thread while the worker waits for
    // a call that this thread has to run.
    queue.run_pending_until([&done] { return done.load(); });
    worker.join();
    EXPECT_THAT(ran_on, ElementsAre(ui_thread, ui_thread, ui_thread));
}

} // namespace
} // namespace ferrow::tui
