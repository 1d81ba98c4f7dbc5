#include "files/writeback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;

// Often enough that a conversion writing ~200 MB/s leaves a few MB per kick, seldom enough that the
// thread costs nothing worth measuring.
constexpr auto kick_interval = std::chrono::milliseconds(25);

struct WrittenFile
{
    unsigned long long id = 0;
    fs::path path;
    int descriptor = -1;
};

// Asks for the writeback without waiting for it. Opened without blocking, a path that turns out to be
// a pipe does not wait for a writer and hold up every other file.
void start_writeback(WrittenFile& file)
{
    if (file.descriptor < 0)
        file.descriptor = ::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.descriptor >= 0)
        ::sync_file_range(file.descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void forget(WrittenFile& file)
{
    if (file.descriptor >= 0)
        ::close(file.descriptor);
}

// One thread for all files being written, asleep while there are none.
class Writeback
{
public:
    Writeback()
    {
        std::thread([this] { run(); }).detach();
    }

    unsigned long long add(fs::path path)
    {
        const std::lock_guard lock(mutex_);
        files_.push_back({++last_id_, std::move(path), -1});
        wake_.notify_one();
        return last_id_;
    }

    // Under the lock the kicks take, so that the file is not held a moment longer.
    void remove(unsigned long long id)
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(files_,
                      [id](WrittenFile& file)
                      {
                          if (file.id != id)
                              return false;
                          forget(file);
                          return true;
                      });
    }

private:
    [[noreturn]] void run()
    {
        std::unique_lock lock(mutex_);
        for (;;)
        {
            if (files_.empty())
                wake_.wait(lock, [this] { return !files_.empty(); });
            else
                wake_.wait_for(lock, kick_interval);
            for (WrittenFile& file : files_)
                start_writeback(file);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<WrittenFile> files_; // under mutex_
    unsigned long long last_id_ = 0; // under mutex_
};

// Never destroyed, like its thread: a file may still be written by another thread while the
// program ends.
Writeback& writeback()
{
    static Writeback& instance = *new Writeback;
    return instance;
}

} // namespace

WritebackWhileWriting::WritebackWhileWriting(fs::path file) : id_(writeback().add(std::move(file))) {}

WritebackWhileWriting::~WritebackWhileWriting()
{
    writeback().remove(id_);
}

} // namespace ferrow::files
