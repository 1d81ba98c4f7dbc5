/*
 * Creates output folders level by level and finds out by a real write whether a folder can take
 * files. Faults found by a probe are remembered per folder under a mutex, and a later probe that
 * succeeds does not clear them; only note_written does.
 */
#include "files/output_folder.hpp"

#include "files/injected_fault.hpp"
#include "files/output_error.hpp"
#include "files/run_footprint.hpp"
#include "files/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;

std::mutex faults_mutex;
// Keyed by the path as given, so write_fault and note_written must be passed the same spelling of
// a folder.
std::map<fs::path, std::error_code> faults_found;

std::string reason_for(const fs::path& blocked, std::error_code error)
{
    if (error == std::errc::file_exists)
        return blocked.string() + " is a file, not a folder";
    return error.message();
}

std::error_code last_error()
{
    return {errno, std::generic_category()};
}

// A name no other check of this or another ferrow process uses; partial-file shaped, so that a
// killed run's leftover is removed like any other partial file.
fs::path probe_path(const fs::path& folder)
{
    // The process id separates processes, the atomic counter the threads within one.
    static std::atomic<unsigned> count{0};
    const std::string name =
        "write-check-" + std::to_string(::getpid()) + "-" + std::to_string(count++) + ".probe";
    return partial_path(folder / name);
}

// One block is enough: a full disk has not a single block left for it.
std::error_code write_and_sync(int descriptor)
{
    const std::array<char, 4096> block{};
    std::size_t written = 0;
    while (written < block.size())
    {
        const ssize_t count = ::write(descriptor, block.data() + written, block.size() - written);
        // An interrupted write is tried again, and a short one goes on from where it stopped.
        if (count < 0 && errno != EINTR)
            return last_error();
        written += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    // Some file systems report a full disk only when the data is forced out.
    if (::fsync(descriptor) != 0)
        return last_error();
    return {};
}

std::error_code probe_fault(const fs::path& folder)
{
    const fs::path probe = probe_path(folder.empty() ? fs::path(".") : folder);
    const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return last_error();
    // Kept before close and unlink, which may overwrite errno.
    std::error_code fault = write_and_sync(descriptor);
    if (::close(descriptor) != 0 && !fault)
        fault = last_error();
    ::unlink(probe.c_str());
    return fault;
}

} // namespace

void create_output_folder(const fs::path& folder)
{
    if (const std::error_code fault = injected_fault(folder))
        throw cannot_create_folder(folder, fault, fault.message());
    fs::path current;
    // A level that already exists as a folder gives neither true nor an error, so only newly made
    // ones are noted.
    for (const fs::path& part : folder)
    {
        current /= part;
        std::error_code error;
        if (fs::create_directory(current, error))
            note_created_folder(current);
        else if (error)
            throw cannot_create_folder(folder, error, reason_for(current, error));
    }
}

std::error_code write_fault(const fs::path& folder)
{
    // Probed before taking the lock, so a slow disk does not hold up other threads.
    const std::error_code fault = probe_fault(folder);
    const std::lock_guard lock(faults_mutex);
    if (fault)
    {
        faults_found[folder] = fault;
        return fault;
    }
    const auto found = faults_found.find(folder);
    return found != faults_found.end() ? found->second : std::error_code{};
}

void note_written(const fs::path& folder)
{
    const std::lock_guard lock(faults_mutex);
    faults_found.erase(folder);
}

} // namespace ferrow::files
