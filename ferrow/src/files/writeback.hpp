// The disk writeback of a file started while the file is still being written. A kernel that starts
// no writeback on its own for minutes keeps every written page in memory until the file is synced,
// so the sync that lands a file whole would write all of it at the end while the run waits. Started
// every few tens of milliseconds beside the writer, the disk works while the file grows and the
// final sync finds its pages mostly clean.
#pragma once

#include <filesystem>

namespace ferrow::files
{

// While one lives, the pages already written to `file` are handed to the disk every few tens of
// milliseconds by a thread of its own, without waiting for them. The file may not exist yet: it is
// looked for again until it does. Only a hint: a file that cannot be opened or whose writeback cannot
// be started is left to the sync that follows, which alone says whether the file is on the disk.
class WritebackWhileWriting
{
public:
    explicit WritebackWhileWriting(std::filesystem::path file);
    // Once it returns, the thread holds the file no more.
    ~WritebackWhileWriting();
    WritebackWhileWriting(const WritebackWhileWriting&) = delete;
    WritebackWhileWriting& operator=(const WritebackWhileWriting&) = delete;

private:
    unsigned long long id_;
};

} // namespace ferrow::files
