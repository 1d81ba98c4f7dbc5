/*
 * Checks that a RunFootprint can undo a run's output without touching what was there before. While
 * a footprint lives, create_output_folder and write_whole_bytes leave a note of what they create,
 * and take_back removes it again. Files written through a plain std::ofstream go unnoticed, and
 * the tests use them to stand for things that belong to someone else. The fixture lays out an
 * earlier run before any footprint exists, so none of it is noted.
 */
#include "files/run_footprint.hpp"

#include "files/output_folder.hpp"
#include "files/whole_file.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "support/file_text.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class RunFootprintTest : public testing::Test
{
protected:
    RunFootprintTest()
    {
        create_output_folder(output_ / "reports");
        std::ofstream(output_ / "reports" / "manifest.json") << "earlier run";
        std::ofstream(output_ / "notes.txt") << "the user's";
    }

    fixtures::TempDir dir_;
    // Initialised from dir_, so it has to be declared after it.
    fs::path output_ = dir_.path() / "processed";
    Strings before_ = {"processed/", "processed/notes.txt", "processed/reports/",
                       "processed/reports/manifest.json"};
};

TEST_F(RunFootprintTest, TakesBackWhatTheRunCreatedAndNothingElse)
{
    RunFootprint footprint;
    create_output_folder(output_ / "stems");
    write_whole_bytes(output_ / "stems" / "00_full_mix.wav", "new");
    // Two levels are new here, sampler and clips, and both have to go for the tree to match
    // before_.
    create_output_folder(output_ / "sampler" / "clips");
    write_whole_bytes(output_ / "sampler" / "clips" / "clip.wav", "new");
    // This file is already there from the earlier run, so it is replaced and not created, and
    // take_back leaves it alone. Its old content is not brought back.
    write_whole_bytes(output_ / "reports" / "manifest.json", "this run");
    write_whole_bytes(output_ / "reports" / "bpm_report.json", "new");

    footprint.take_back();

    EXPECT_EQ(fixtures::folder_tree(dir_.path()), before_);
    EXPECT_EQ(test::read_text(output_ / "reports" / "manifest.json"), "this run")
        << "a file that existed before keeps its complete new content";
}

TEST_F(RunFootprintTest, KeepsAFolderItCreatedWhenSomethingElseIsInIt)
{
    RunFootprint footprint;
    create_output_folder(output_ / "midi");
    // Written behind the footprint's back, so the midi folder is not empty when take_back reaches
    // it and has to stay.
    std::ofstream(output_ / "midi" / "theirs.mid") << "not written by the run";

    footprint.take_back();

    EXPECT_TRUE(fs::exists(output_ / "midi" / "theirs.mid"));
}

TEST_F(RunFootprintTest, NotesNothingWithoutALiveFootprint)
{
    {
        // Its life ends with this block, so the folder created next falls between two footprints
        // and belongs to neither.
        const RunFootprint finished;
    }
    create_output_folder(output_ / "stems");
    RunFootprint footprint;
    footprint.take_back();
    EXPECT_TRUE(fs::exists(output_ / "stems")) << "created before this footprint lived";
}

} // namespace
} // namespace ferrow::files
