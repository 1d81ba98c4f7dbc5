// What the kernel holds of a file in memory, for the tests of the disk writeback.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace ferrow::test
{

// Pages of `file` that wait in memory to be written to the disk (cachestat, Linux 6.5); none when
// the kernel cannot say.
inline std::optional<std::uint64_t> dirty_pages(const std::filesystem::path& file)
{
    struct Range
    {
        std::uint64_t offset = 0, length = 0; // a length of 0 means to the end of the file
    } range;
    struct Pages
    {
        std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
    } pages{};
    constexpr long cachestat_call = 451;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const long status = ::syscall(cachestat_call, descriptor, &range, &pages, 0U);
    ::close(descriptor);
    if (status != 0)
        return std::nullopt;
    return pages.dirty;
}

// Polls until no page of `file` waits to be written, for at most `limit`; the pages still waiting.
inline std::uint64_t dirty_pages_after(const std::filesystem::path& file, std::chrono::milliseconds limit)
{
    const auto give_up = std::chrono::steady_clock::now() + limit;
    std::uint64_t dirty = dirty_pages(file).value_or(0);
    while (dirty > 0 && std::chrono::steady_clock::now() < give_up)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        dirty = dirty_pages(file).value_or(0);
    }
    return dirty;
}

// Why files in `folder` cannot show their writeback, if they cannot: a folder in memory is never
// written back, and an older kernel cannot say which pages are dirty.
inline std::optional<std::string> writeback_unseen_in(const std::filesystem::path& folder)
{
    struct statfs system
    {
    };
    if (::statfs(folder.c_str(), &system) == 0 && system.f_type == TMPFS_MAGIC)
        return "a file in memory is never written back";
    const std::filesystem::path probe = folder / ".page-cache-probe";
    std::ofstream(probe) << "probe";
    const bool seen = dirty_pages(probe).has_value();
    std::filesystem::remove(probe);
    if (!seen)
        return "this kernel cannot say which pages of a file are dirty";
    return std::nullopt;
}

} // namespace ferrow::test
