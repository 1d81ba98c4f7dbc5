#include "dsp/block_read_ahead.hpp"

#include "dsp/audio_stream.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ferrow::dsp
{
namespace
{

// The blocks read and not yet taken, and how the reading ended.
class BlockQueue
{
public:
    explicit BlockQueue(std::size_t depth) : depth_(std::max<std::size_t>(1, depth)) {}

    // On the reading thread: false once the caller no longer wants blocks.
    bool put(std::span<const float> block)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopped_ || ready_.size() < depth_; });
        if (stopped_)
        {
            return false;
        }
        std::vector<float> copy = spare_.empty() ? std::vector<float>() : std::move(spare_.back());
        if (!spare_.empty())
        {
            spare_.pop_back();
        }
        copy.assign(block.begin(), block.end());
        ready_.push_back(std::move(copy));
        filled_.notify_one();
        return true;
    }

    void end(std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        failure_ = failure;
        filled_.notify_one();
    }

    // On the calling thread: the next block into `block`, false at the end; rethrows a read error.
    bool take(std::vector<float>& block)
    {
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [&] { return ended_ || !ready_.empty(); });
        if (block.capacity() > 0)
        {
            spare_.push_back(std::move(block));
        }
        if (ready_.empty())
        {
            if (failure_)
            {
                std::rethrow_exception(failure_);
            }
            return false;
        }
        block = std::move(ready_.front());
        ready_.pop_front();
        room_.notify_one();
        return true;
    }

    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_one();
    }

private:
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::condition_variable filled_;
    std::deque<std::vector<float>> ready_;
    std::vector<std::vector<float>> spare_; // buffers taken already, to be filled again
    bool ended_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

} // namespace

void for_each_block_read_ahead(MonoBlocks& blocks, std::size_t depth,
                               const std::function<void(std::span<const float>)>& take)
{
    BlockQueue queue(depth);
    std::thread reader(
        [&]
        {
            try
            {
                for (auto block = blocks.next(); !block.empty() && queue.put(block); block = blocks.next())
                {
                }
                queue.end(nullptr);
            }
            catch (...)
            {
                queue.end(std::current_exception());
            }
        });
    try
    {
        std::vector<float> block;
        while (queue.take(block))
        {
            take(block);
        }
    }
    catch (...)
    {
        queue.stop();
        reader.join();
        throw;
    }
    reader.join();
}

} // namespace ferrow::dsp
