// One processing run of the real pipeline on a generated song, driven the way the processing screen
// drives it: the worker hands everything to the thread that drains the queue.
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "tui/pipeline_session.hpp"
#include "tui/table_rows.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace ferrow::tui
{
namespace
{

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

class PipelineSessionTest : public ::testing::Test
{
protected:
    // Only the source folder is set, so the output lands in the default place, "processed" inside
    // the song folder.
    PipelineSessionTest()
    {
        fixtures::SongSpec spec;
        spec.bars = 2;
        fixtures::write_song(song_, spec);
        config_.source_dir = song_;
    }

    // The callbacks capture the fixture and write to its members without a lock. That holds only
    // while they run on the thread that drains the queue.
    SessionView recording_view()
    {
        return {[this](const progress::PipelineStep& step)
                {
                    EXPECT_EQ(std::this_thread::get_id(), ui_thread_);
                    // Keyed by step, so a later update replaces the earlier one and the map ends
                    // with each step's last state.
                    rows_[step.key] = step_row(step, progress::monotonic_seconds());
                },
                [this](const std::vector<std::string>& lines)
                { log_.insert(log_.end(), lines.begin(), lines.end()); },
                [this](const models::ProcessingManifest& manifest) { results_ = result_tables(manifest); },
                [this](bool running) { timer_switches_.push_back(running); }, [this] { ++finished_calls_; }};
    }

    void run_to_end(PipelineSession& session)
    {
        session.start();
        // Drains the queue on the test's own thread, which thereby plays the part of the UI
        // thread.
        queue_.run_pending_until([&session] { return session.finished(); });
    }

    // Must stay ahead of song_, whose initialiser asks it for the path.
    fixtures::TempDir temp_;
    fs::path song_ = temp_.path() / "Demo Song";
    config::TavrinPrepConfig config_;
    UiTaskQueue queue_;
    // Taken while the fixture is built, on the same thread that then runs the test body.
    std::thread::id ui_thread_ = std::this_thread::get_id();
    std::map<std::string, Row> rows_;
    std::vector<std::string> log_;
    std::optional<ResultTables> results_;
    std::vector<bool> timer_switches_;
    int finished_calls_ = 0;
};

TEST_F(PipelineSessionTest, CompletedRunFillsStepsLogAndResults)
{
    PipelineSession session(config_, queue_, recording_view());
    run_to_end(session);

    EXPECT_EQ(session.output_folder(), song_ / "processed");
    EXPECT_TRUE(fs::exists(song_ / "processed" / "reports" / "manifest.json"));
    // Counts distinct steps, however often each was reported.
    EXPECT_EQ(rows_.size(), 9U);
    for (const auto& [key, row] : rows_)
    {
        EXPECT_THAT(row[2], testing::AnyOf("[ok]", "[--]")) << key;
    }
    EXPECT_THAT(rows_.at("bpm")[3], MatchesRegex("[0-9]+\\.[0-9]s"));
    EXPECT_THAT(log_, Contains(StartsWith("Step 1:")));
    EXPECT_THAT(log_, Contains(HasSubstr("BPM")));
    ASSERT_TRUE(results_.has_value());
    EXPECT_EQ(results_->stems.size(), 4U);
    EXPECT_EQ(results_->midi.size(), 3U);
    // On once at the start and off once at the end, with no extra switching.
    EXPECT_EQ(timer_switches_, (std::vector<bool>{true, false}));
    EXPECT_EQ(finished_calls_, 1);
}

TEST_F(PipelineSessionTest, OutputLocationFaultEndsAsErrorLineAndHandsBackNoFolder)
{
    const fs::path blocker = temp_.path() / "not a folder";
    // A regular file where a parent folder is needed, so "processed" cannot be created beneath it.
    std::ofstream(blocker) << "x";
    config_.output_dir = blocker / "processed";
    PipelineSession session(config_, queue_, recording_view());
    run_to_end(session);

    EXPECT_FALSE(session.output_folder().has_value());
    // Stops the test here on a shorter log, since size() - 2 is unsigned and would wrap around.
    ASSERT_GE(log_.size(), 2U);
    EXPECT_EQ(log_[log_.size() - 2], "");
    EXPECT_THAT(log_.back(), AllOf(StartsWith("ERROR: "), HasSubstr("not a folder")));
    EXPECT_FALSE(results_.has_value());
    EXPECT_EQ(finished_calls_, 1);
}

TEST_F(PipelineSessionTest, CancelStopsBeforeTheNextStepAndRestoresTheConsole)
{
    // Remembered before the run starts and compared by address afterwards: the very same sink has
    // to be back.
    console::OutputSink& before = console::output();
    PipelineSession session(config_, queue_, recording_view());
    session.start();
    // The test never drains the queue itself, so the session must be finished and "Cancelled."
    // logged by the time this call returns.
    session.cancel();

    EXPECT_TRUE(session.finished());
    EXPECT_FALSE(session.output_folder().has_value());
    EXPECT_EQ(&console::output(), &before);
    EXPECT_FALSE(fs::exists(song_ / "processed" / "reports" / "manifest.json"))
        << "the reports step never ran";
    EXPECT_EQ(log_.back(), "Cancelled.");
}

} // namespace
} // namespace ferrow::tui
