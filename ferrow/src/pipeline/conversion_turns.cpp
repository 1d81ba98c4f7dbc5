#include "pipeline/conversion_turns.hpp"

#include <algorithm>

namespace ferrow::pipeline
{

ConversionTurns::ConversionTurns(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

ConversionTurns::Turn::~Turn()
{
    end();
}

void ConversionTurns::Turn::end()
{
    if (!ended_)
    {
        ended_ = true;
        turns_.end_one();
    }
}

// Files start in order and each turn ends once, so with `ended_` turns ended the files below
// `ended_ + limit_` may have started without more than `limit_` running.
ConversionTurns::Turn ConversionTurns::take(std::size_t index)
{
    std::unique_lock lock(mutex_);
    ended_turn_.wait(lock, [&] { return index < ended_ + limit_; });
    return Turn(*this);
}

void ConversionTurns::end_one()
{
    {
        const std::lock_guard lock(mutex_);
        ++ended_;
    }
    ended_turn_.notify_all();
}

} // namespace ferrow::pipeline
