#include "files/output_lock.hpp"

#include "fixtures/temp_dir.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;

// Another process that holds the lock of `folder` until it is asked to let go; then, when
// `removes_folder`, it removes the folder (as a failed run takes back what it created) and exits.
class HoldingRun
{
public:
    HoldingRun(const fs::path& folder, bool removes_folder)
    {
        int up[2];
        int down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        child_ = ::fork();
        if (child_ == 0)
        {
            const OutputFolderLock lock(folder, [] {});
            char said = 'l';
            (void)!::write(up[1], &said, 1);
            (void)!::read(down[0], &said, 1);
            if (removes_folder)
                fs::remove(folder);
            ::_exit(0); // the kernel lets go of the lock with the process
        }
        ::close(up[1]);
        ::close(down[0]);
        char said = 0;
        locked_ = ::read(up[0], &said, 1) == 1;
        ::close(up[0]);
        let_go_ = down[1];
    }
    ~HoldingRun()
    {
        ::close(let_go_);
        ::waitpid(child_, nullptr, 0);
    }
    HoldingRun(const HoldingRun&) = delete;
    HoldingRun& operator=(const HoldingRun&) = delete;

    bool locked() const { return locked_; }
    void let_go() const { (void)!::write(let_go_, "g", 1); }

private:
    pid_t child_ = -1;
    int let_go_ = -1;
    bool locked_ = false;
};

TEST(OutputFolderLock, ARunWaitsForAnotherProcessButNeverForItself)
{
    const fixtures::TempDir temp;
    const fs::path folder = temp.path() / "processed";
    const HoldingRun other(folder, false);
    ASSERT_TRUE(other.locked());

    int told = 0;
    const OutputFolderLock run(folder,
                               [&]
                               {
                                   ++told;
                                   other.let_go();
                               });
    const OutputFolderLock again(folder, [] { ADD_FAILURE() << "this process waited for itself"; });

    EXPECT_EQ(told, 1);
    EXPECT_TRUE(run.holds() && again.holds());
}

// The run waited for failed and took back the folder it had created: the waiting run must not go
// on with a lock on a folder that is gone.
TEST(OutputFolderLock, AWaitingRunLocksTheFolderAnewWhenTheOtherRemovedIt)
{
    const fixtures::TempDir temp;
    const fs::path folder = temp.path() / "processed";
    const HoldingRun other(folder, true);
    ASSERT_TRUE(other.locked());

    const OutputFolderLock run(folder, [&] { other.let_go(); });

    EXPECT_TRUE(run.holds());
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
} // namespace ferrow::files
