// Independent jobs over a few threads: decoding or converting one file keeps about one core busy,
// and more than four at once only crowd the disk and the other programs on the machine.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <future>
#include <thread>
#include <vector>

namespace ferrow::dsp
{

inline std::size_t file_workers()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// Calls job(i) for every i below `count` on up to `workers` threads (at least one: the calling
// thread) and returns when all are done. When jobs throw, the others still run and the first
// exception (by index) is rethrown.
template <typename Job>
void parallel_each(std::size_t count, std::size_t workers, Job&& job)
{
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    auto work = [&]
    {
        for (std::size_t i = next++; i < count; i = next++)
        {
            try
            {
                job(i);
            }
            catch (...)
            {
                failures[i] = std::current_exception();
            }
        }
    };
    std::vector<std::future<void>> helpers;
    for (std::size_t w = 1; w < std::min(count, workers); ++w)
    {
        helpers.push_back(std::async(std::launch::async, work));
    }
    work();
    for (auto& helper : helpers)
    {
        helper.get();
    }
    for (const auto& failure : failures)
    {
        if (failure)
        {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace ferrow::dsp
