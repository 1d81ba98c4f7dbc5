#include "files/writeback.hpp"

#include "fixtures/temp_dir.hpp"
#include "support/page_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::dirty_pages_after;

void write_megabytes(std::ofstream& out, int megabytes)
{
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < megabytes; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out.flush();
}

bool holds_open(const fs::path& file)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd"))
    {
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == file)
            return true;
    }
    return false;
}

class Writeback : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = test::writeback_unseen_in(dir_.path()))
            GTEST_SKIP() << *reason;
    }

    fixtures::TempDir dir_;
    fs::path stem_ = dir_.path() / ".01_drums.partial.wav";
};

// The writer has not finished and nothing syncs the file, yet its pages go to the disk: the sync
// that lands the file finds little left to write.
TEST_F(Writeback, PagesWrittenWhileItLivesReachTheDiskWithoutASync)
{
    const WritebackWhileWriting writeback(stem_);
    std::ofstream out(stem_, std::ios::binary);
    write_megabytes(out, 16);

    EXPECT_EQ(dirty_pages_after(stem_, 5s), 0U);
}

TEST_F(Writeback, AFileThatAppearsOnlyLaterIsFoundThen)
{
    const WritebackWhileWriting writeback(stem_);
    std::this_thread::sleep_for(100ms); // looked for and not found a few times
    std::ofstream out(stem_, std::ios::binary);
    write_megabytes(out, 4);

    EXPECT_EQ(dirty_pages_after(stem_, 5s), 0U);
}

// Paths that cannot be written back - one in a missing folder, a pipe that no one writes to - hold
// up neither the other files nor the end of their own writeback.
TEST_F(Writeback, PathsThatCannotBeWrittenBackHoldNothingUp)
{
    const fs::path pipe = dir_.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::optional<WritebackWhileWriting> stuck(pipe);
    const WritebackWhileWriting missing(dir_.path() / "missing" / "02_bass.wav");
    const WritebackWhileWriting writeback(stem_);
    std::ofstream out(stem_, std::ios::binary);
    write_megabytes(out, 4);

    EXPECT_EQ(dirty_pages_after(stem_, 5s), 0U);
    // A reader stuck waiting for the pipe's writer is let go here, so that a fault fails the test
    // instead of hanging it.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
    stuck.reset();
}

TEST_F(Writeback, HoldsTheFileNoMoreOnceItEnds)
{
    {
        const WritebackWhileWriting writeback(stem_);
        std::ofstream out(stem_, std::ios::binary);
        write_megabytes(out, 1);
        std::this_thread::sleep_for(100ms); // opened and written back a few times
    }
    EXPECT_FALSE(holds_open(fs::canonical(stem_)));
}

} // namespace
} // namespace ferrow::files
