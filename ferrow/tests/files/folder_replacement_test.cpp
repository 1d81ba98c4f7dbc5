#include "files/folder_replacement.hpp"

#include "files/output_error.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "support/file_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class FolderReplacementTest : public testing::Test
{
protected:
    FolderReplacementTest()
    {
        fs::create_directories(target_ / "clips");
        std::ofstream(target_ / "clips" / "01_old.wav") << "old clip";
        std::ofstream(target_ / "manifest.json") << "old manifest";
    }

    void write_new_package(const fs::path& folder)
    {
        fs::create_directories(folder / "clips");
        std::ofstream(folder / "clips" / "01_new.wav") << "new clip";
        std::ofstream(folder / "manifest.json") << "new manifest";
    }

    fixtures::TempDir dir_;
    fs::path target_ = dir_.path() / "sampler";
};

TEST_F(FolderReplacementTest, CommitLeavesOnlyTheNewContent)
{
    {
        FolderReplacement replacement(target_);
        EXPECT_EQ(replacement.staging(), dir_.path() / ".sampler.partial");
        write_new_package(replacement.staging());
        EXPECT_EQ(test::read_text(target_ / "manifest.json"), "old manifest") << "untouched until the commit";
        replacement.commit();
    }
    EXPECT_EQ(fixtures::folder_tree(dir_.path()),
              (Strings{"sampler/", "sampler/clips/", "sampler/clips/01_new.wav", "sampler/manifest.json"}));
}

TEST_F(FolderReplacementTest, WithoutCommitTheOldFolderStaysAndTheStagingGoes)
{
    const Strings before = fixtures::folder_tree(dir_.path());
    {
        FolderReplacement replacement(target_);
        write_new_package(replacement.staging());
    }
    EXPECT_EQ(fixtures::folder_tree(dir_.path()), before);
}

TEST_F(FolderReplacementTest, AFreshTargetAndAKilledRunsLeftovers)
{
    fs::remove_all(target_);
    fs::create_directories(dir_.path() / ".sampler.partial" / "clips");
    std::ofstream(dir_.path() / ".sampler.partial" / "clips" / "07_half.wav") << "half a clip";
    {
        FolderReplacement replacement(target_);
        EXPECT_TRUE(fs::is_empty(replacement.staging())) << "the killed run's staging is cleared";
        write_new_package(replacement.staging());
        replacement.commit();
    }
    EXPECT_EQ(fixtures::folder_tree(dir_.path()),
              (Strings{"sampler/", "sampler/clips/", "sampler/clips/01_new.wav", "sampler/manifest.json"}));
}

TEST_F(FolderReplacementTest, AFileWhereTheFolderBelongsIsNeverRemoved)
{
    fs::remove_all(target_);
    std::ofstream(target_) << "someone's file";

    EXPECT_THROW(FolderReplacement{target_}, OutputLocationError);

    EXPECT_EQ(test::read_text(target_), "someone's file");
    EXPECT_EQ(fixtures::folder_tree(dir_.path()), Strings{"sampler"});
}

} // namespace
} // namespace ferrow::files
