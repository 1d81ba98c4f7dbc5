#include "files/whole_file.hpp"

#include "files/injected_fault.hpp"
#include "files/output_error.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "support/file_text.hpp"
#include "support/page_cache.hpp"
#include "support/small_disk.hpp"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;

using test::read_text;

class WholeFile : public testing::Test
{
protected:
    // Starting with old content lets each test tell a replaced target from an untouched one.
    WholeFile() { std::ofstream(target_) << "old"; }

    fixtures::TempDir dir_;
    fs::path target_ = dir_.path() / "01_drums.wav";
};

TEST_F(WholeFile, PartialFilesSitBesideTheTargetAndKeepItsExtension)
{
    const std::string run = std::to_string(::getpid());
    EXPECT_EQ(partial_path(target_), dir_.path() / (".01_drums." + run + ".partial.wav"));
    EXPECT_EQ(partial_path("reports/manifest.json"), fs::path("reports/.manifest." + run + ".partial.json"));
    EXPECT_TRUE(is_partial_file(partial_path(target_)));
    EXPECT_TRUE(is_partial_file(partial_path("midi/midi_song.cleaned.mid")));
    for (const char* name : {"01_drums.wav", ".hidden.wav", "take.partial.wav", ".partial.wav", "."})
        EXPECT_FALSE(is_partial_file(name)) << name;
}

TEST_F(WholeFile, ReplacesTheTargetOnlyOnceTheContentIsComplete)
{
    write_whole_bytes(target_, "new");

    EXPECT_EQ(read_text(target_), "new");
    EXPECT_FALSE(fs::exists(partial_path(target_)));
}

TEST_F(WholeFile, AWriterInterruptedBeforeTheRenameLeavesTheOldFile)
{
    // Fails halfway, after creating the partial file, so there is something to clean up and an
    // exception to pass on.
    const auto interrupted = [&](const fs::path& partial)
    {
        std::ofstream(partial) << "half of the new";
        throw std::runtime_error("killed");
    };
    EXPECT_THROW(write_whole(target_, interrupted), std::runtime_error);
    EXPECT_EQ(read_text(target_), "old");
    EXPECT_FALSE(fs::exists(partial_path(target_)));

    // A writer that returns normally but creates no file is also an error; otherwise there would
    // be nothing to put in the target's place.
    EXPECT_THROW(write_whole(target_, [](const fs::path&) {}), std::runtime_error) << "nothing written";
    EXPECT_EQ(read_text(target_), "old");
}

// So that the sync before the rename finds the file's pages mostly written.
TEST_F(WholeFile, AFileBeingWrittenGoesToTheDiskBeforeItIsSynced)
{
    if (const auto reason = test::writeback_unseen_in(dir_.path()))
        GTEST_SKIP() << *reason;
    std::uint64_t dirty_while_writing = 1;
    write_whole(dir_.path() / "stem.raw",
                [&](const fs::path& partial)
                {
                    std::ofstream out(partial, std::ios::binary);
                    const std::string megabyte(1 << 20, 'x');
                    for (int i = 0; i < 8; ++i)
                        out << megabyte;
                    out.flush();
                    dirty_while_writing = test::dirty_pages_after(partial, std::chrono::seconds(5));
                });
    EXPECT_EQ(dirty_while_writing, 0U);
}

// The writeback holds the partial file it found; a writer that replaces it still lands whole.
TEST_F(WholeFile, AWriterThatReplacesItsPartialFileStillLandsWhole)
{
    const fs::path report = dir_.path() / "report.json";
    write_whole(report,
                [](const fs::path& partial)
                {
                    std::ofstream(partial) << "first try";
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    fs::remove(partial);
                    std::ofstream(partial) << "{}";
                });
    EXPECT_EQ(read_text(report), "{}");
    EXPECT_FALSE(fs::exists(partial_path(report)));
}

TEST_F(WholeFile, WriteFailuresNameTheTarget)
{
    fs::create_directory(dir_.path() / "taken");
    try
    {
        // The parent folder doesn't exist and isn't created on demand, and the message has to name
        // the file that was asked for.
        write_whole_bytes(dir_.path() / "missing" / "report.json", "{}");
        FAIL() << "expected an error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("report.json"), std::string::npos) << error.what();
    }
    EXPECT_THROW(write_whole_bytes(dir_.path() / "taken", "{}"), OutputLocationError)
        << "a folder is in the way";
    EXPECT_TRUE(fs::is_directory(dir_.path() / "taken"));
}

TEST_F(WholeFile, AnInjectedDiskFaultFailsOnlyTheFilesItChoosesAndKeepsTheOldContent)
{
    const fs::path other = dir_.path() / "02_bass.wav";
    // The function is compared with target_ itself and the fault does strike, so it is asked about
    // the final path, not the partial one. Other paths get an empty code and are written normally.
    const InjectedWriteFault full(
        [&](const fs::path& path)
        { return path == target_ ? make_error_code(std::errc::no_space_on_device) : std::error_code{}; });
    try
    {
        write_whole_bytes(target_, "new");
        FAIL() << "expected an output fault";
    }
    catch (const OutputLocationError& error)
    {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write output file " + target_.string() + ": No space left on device");
        EXPECT_EQ(error.path(), target_);
    }
    write_whole_bytes(other, "bass");

    EXPECT_EQ(read_text(target_), "old");
    EXPECT_EQ(read_text(other), "bass");
    EXPECT_EQ(fixtures::folder_tree(dir_.path()), (std::vector<std::string>{"01_drums.wav", "02_bass.wav"}));
}

// An outside program only says that it failed; whether the disk or its input is to blame decides
// between stopping the run and a warning for one file.
TEST(WholeFileFaults, AFailingWriterIsAnOutputFaultOnlyWhenTheDiskIsFull)
{
    const test::SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skip_reason();
    // Writes up to 64 blocks of 4096 bytes, 256 KiB for a disk of 64 KiB, then throws a plain
    // runtime_error just as the writer below does. The types are alike, so write_whole has to tell
    // the two apart by the state of the disk.
    const auto fill_then_fail = [](const fs::path& partial)
    {
        std::ofstream out(partial, std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && out; ++i)
            out << block;
        throw std::runtime_error("ffmpeg processing failed: Conversion failed!");
    };
    const auto fail = [](const fs::path&)
    { throw std::runtime_error("ffmpeg processing failed: bad input"); };

    try
    {
        // This case goes first, while the disk still has room, so the error must reach the caller
        // with its own text.
        write_whole(disk.path() / "01_drums.wav", fail);
        FAIL() << "expected the writer's own error";
    }
    catch (const OutputLocationError& error)
    {
        FAIL() << "a disk with room is no output fault: " << error.what();
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "ffmpeg processing failed: bad input");
    }

    EXPECT_THROW(write_whole(disk.path() / "00_full_mix.wav", fill_then_fail), OutputLocationError);
    // The same rule without an outside writer: 128 KiB of content can't fit on the disk.
    EXPECT_THROW(write_whole_bytes(disk.path() / "huge.json", std::string(128 * 1024, ' ')),
                 OutputLocationError);
    EXPECT_THAT(fixtures::folder_tree(disk.path()), testing::IsEmpty()) << "no partial file is left";
}

TEST_F(WholeFile, PartialFilesOfAKilledRunAreRemovedAndNothingElse)
{
    std::ofstream(partial_path(target_)) << "half";
    std::ofstream(dir_.path() / ".keep") << "x";

    remove_partial_files(dir_.path());
    // A folder that doesn't exist has nothing to remove and must not raise an error.
    remove_partial_files(dir_.path() / "missing");

    EXPECT_FALSE(fs::exists(partial_path(target_)));
    EXPECT_TRUE(fs::exists(target_));
    // A leading dot alone doesn't mark a partial file, so other hidden files stay.
    EXPECT_TRUE(fs::exists(dir_.path() / ".keep"));
}

} // namespace
} // namespace ferrow::files
