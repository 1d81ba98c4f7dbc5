#include "pipeline/conversion_turns.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace ferrow::pipeline
{
namespace
{

using namespace std::chrono_literals;

// Long enough for a turn that should not be granted to be granted all the same.
constexpr auto grace = 50ms;

// Takes turn `index` on a thread of its own and says when it has it.
std::future<void> take_later(ConversionTurns& turns, std::size_t index, std::atomic<bool>& granted)
{
    return std::async(std::launch::async,
                      [&turns, &granted, index]
                      {
                          const ConversionTurns::Turn turn = turns.take(index);
                          granted = true;
                      });
}

TEST(ConversionTurns, AFileWaitsWhileTheLimitConvertsAndStartsWhenOneOfThemHasWritten)
{
    ConversionTurns turns(2);
    ConversionTurns::Turn first = turns.take(0);
    const ConversionTurns::Turn second = turns.take(1);
    std::atomic<bool> granted{false};
    auto third = take_later(turns, 2, granted);

    std::this_thread::sleep_for(grace);
    EXPECT_FALSE(granted) << "a third conversion started beside two";
    first.end(); // written; its sync holds no turn
    third.get();
    EXPECT_TRUE(granted);
}

TEST(ConversionTurns, FilesStartInOrderWhateverOrderTheyAskIn)
{
    ConversionTurns turns(1);
    std::atomic<bool> granted{false};
    auto second = take_later(turns, 1, granted);

    std::this_thread::sleep_for(grace);
    EXPECT_FALSE(granted) << "file 1 started before file 0";
    turns.take(0).end();
    second.get();
    EXPECT_TRUE(granted);
}

TEST(ConversionTurns, ATurnEndedTwiceCountsOnce)
{
    ConversionTurns turns(1);
    {
        ConversionTurns::Turn first = turns.take(0);
        first.end();
    } // and again as it goes
    ConversionTurns::Turn second = turns.take(1);
    std::atomic<bool> granted{false};
    auto third = take_later(turns, 2, granted);

    std::this_thread::sleep_for(grace);
    EXPECT_FALSE(granted) << "file 2 started beside file 1";
    second.end();
    third.get();
}

} // namespace
} // namespace ferrow::pipeline
