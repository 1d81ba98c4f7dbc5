/*
 * Checks creating output folders and probing whether a folder can be written to.
 * create_output_folder reports trouble as an OutputLocationError, which error_text turns into a
 * string for comparison, while write_fault returns an error code that is empty for a healthy
 * folder. Faults come from three sources: an injected one, real permissions and a small disk that
 * is really filled. The last two depend on the machine, so those tests skip themselves where the
 * setup isn't possible.
 */
#include "files/output_folder.hpp"

#include "files/injected_fault.hpp"
#include "files/output_error.hpp"
#include "files/whole_file.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "support/file_text.hpp"
#include "support/small_disk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// Another exception type is not caught and fails the calling test. The fallback text makes a call
// that wrongly succeeds show up as a readable mismatch.
std::string error_text(const fs::path& folder)
{
    try
    {
        create_output_folder(folder);
    }
    catch (const OutputLocationError& error)
    {
        return error.what();
    }
    return "no error";
}

TEST(OutputFolder, AFileInTheWayIsNamedAndLeftAlone)
{
    fixtures::TempDir dir;
    const fs::path in_the_way = dir.path() / "processed";
    std::ofstream(in_the_way) << "keep me";
    // The file blocks the path once as the requested folder itself and once as its parent. In both
    // cases the message must name the folder asked for and the file that is in the way, which
    // differ in the second.
    const struct
    {
        fs::path folder;
        std::string expected;
    } cases[] = {
        {in_the_way, "Cannot create output folder " + in_the_way.string() + ": " + in_the_way.string() +
                         " is a file, not a folder"},
        {in_the_way / "stems", "Cannot create output folder " + (in_the_way / "stems").string() + ": " +
                                   in_the_way.string() + " is a file, not a folder"},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(error_text(folder), expected);
    EXPECT_EQ(test::read_text(in_the_way), "keep me");
}

TEST(OutputFolder, CreatesEveryMissingLevelAndAcceptsExistingOnes)
{
    fixtures::TempDir dir;
    create_output_folder(dir.path() / "processed" / "sampler" / "clips");
    // This folder exists by now as a parent of the one above, so repeating the request must not be
    // an error.
    create_output_folder(dir.path() / "processed" / "sampler");
    EXPECT_EQ(fixtures::folder_tree(dir.path()),
              (std::vector<std::string>{"processed/", "processed/sampler/", "processed/sampler/clips/"}));
}

TEST(OutputFolder, InjectedFaultsFailFolderCreation)
{
    fixtures::TempDir dir;
    // The fault applies while this object lives, and its function answers with the same error for
    // any path it is asked about.
    const InjectedWriteFault read_only([](const fs::path&)
                                       { return make_error_code(std::errc::read_only_file_system); });
    EXPECT_EQ(error_text(dir.path() / "processed"), "Cannot create output folder " +
                                                        (dir.path() / "processed").string() +
                                                        ": Read-only file system");
    EXPECT_THAT(fixtures::folder_tree(dir.path()), IsEmpty());
}

TEST(WriteFault, HealthyAndMissingFoldersLeavingNothingBehind)
{
    fixtures::TempDir dir;
    EXPECT_FALSE(write_fault(dir.path()));
    // A missing folder is reported and not created, as the empty tree below confirms.
    EXPECT_EQ(write_fault(dir.path() / "missing"), std::errc::no_such_file_or_directory);
    EXPECT_THAT(fixtures::folder_tree(dir.path()), IsEmpty());
}

TEST(WriteFault, ReadOnlyFolder)
{
    if (!test::permissions_are_enforced())
        GTEST_SKIP() << "running as root, which writes into read-only folders anyway";
    fixtures::TempDir dir;
    // Read and execute without write lets the folder be entered but refuses new files. The check
    // that follows is an EXPECT, so a failure there still reaches the line that restores the
    // permissions.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(write_fault(dir.path()), std::errc::permission_denied);
    fs::permissions(dir.path(), fs::perms::owner_all);
}

TEST(WriteFault, AFullDiskStaysAtFaultUntilAFileIsWrittenAgain)
{
    const test::SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skip_reason();
    const fs::path filler = disk.path() / "filler";
    {
        // Up to 32 blocks of 4096 bytes make 128 KiB, twice the size of the disk, and the loop
        // ends once the stream fails. The inner scope closes the file before the probe runs.
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 32 && out; ++i)
            out << block;
    }
    EXPECT_EQ(write_fault(disk.path()), std::errc::no_space_on_device);

    // What another failing write frees while it cleans up does not hide the fault it met.
    fs::remove(filler);
    // Room is free again, so this answer comes from the fault noted by the first probe. A probe
    // alone does not clear it; the successful write below does.
    EXPECT_EQ(write_fault(disk.path()), std::errc::no_space_on_device);

    write_whole_bytes(disk.path() / "report.json", "{}");
    EXPECT_FALSE(write_fault(disk.path()));
    EXPECT_EQ(fixtures::folder_tree(disk.path()), std::vector<std::string>{"report.json"});
}

} // namespace
} // namespace ferrow::files
