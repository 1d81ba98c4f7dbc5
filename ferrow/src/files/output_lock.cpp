#include "files/output_lock.hpp"

#include "files/output_error.hpp"
#include "files/output_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace ferrow::files
{

namespace fs = std::filesystem;

struct OutputFolderLock::Held
{
    explicit Held(int opened) : descriptor(opened) {}
    ~Held() { ::close(descriptor); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    int descriptor;
};

namespace
{

std::mutex held_mutex;
std::map<fs::path, std::weak_ptr<OutputFolderLock::Held>> held_here;

std::error_code last_error()
{
    return {errno, std::generic_category()};
}

int flock_retrying(int descriptor, int operation)
{
    int result = 0;
    do
        result = ::flock(descriptor, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// The folder that waiting run may have removed when it failed and took back what it had created;
// a lock on that removed folder would guard nothing.
bool still_names(const fs::path& folder, int descriptor)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(descriptor, &opened) == 0 && ::stat(folder.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::shared_ptr<OutputFolderLock::Held> lock_folder(const fs::path& folder,
                                                    const std::function<void()>& on_wait)
{
    bool told = false;
    while (true)
    {
        create_output_folder(folder);
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            throw cannot_create_folder(folder, last_error(), last_error().message());
        auto held = std::make_shared<OutputFolderLock::Held>(descriptor);
        if (flock_retrying(descriptor, LOCK_EX | LOCK_NB) != 0)
        {
            // A file system without locks (some network shares) still takes the run, unguarded.
            if (errno != EWOULDBLOCK)
                return held;
            if (!told && on_wait)
                on_wait();
            told = true;
            if (flock_retrying(descriptor, LOCK_EX) != 0)
                throw cannot_create_folder(folder, last_error(), "cannot lock it: " + last_error().message());
        }
        if (still_names(folder, descriptor))
            return held;
    }
}

} // namespace

OutputFolderLock::OutputFolderLock(const fs::path& folder, const std::function<void()>& on_wait)
{
    const fs::path key = fs::absolute(folder).lexically_normal();
    const std::lock_guard lock(held_mutex);
    if (auto existing = held_here[key].lock())
    {
        held_ = std::move(existing);
        return;
    }
    held_ = lock_folder(folder, on_wait);
    held_here[key] = held_;
}

} // namespace ferrow::files
