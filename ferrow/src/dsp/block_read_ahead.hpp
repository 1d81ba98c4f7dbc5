// A file's blocks read on a second thread while the caller works on the ones before, so that
// decoding and what is done with the samples overlap instead of taking turns.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace ferrow::dsp
{

class MonoBlocks;

// Calls take(block) for every block of `blocks` in order, on the calling thread, while a second
// thread reads up to `depth` blocks ahead (at least one). A block is valid only during its call.
// What reading or `take` throws reaches the caller (a read error after the blocks before it were
// taken), and the reading thread is always stopped first.
void for_each_block_read_ahead(MonoBlocks& blocks, std::size_t depth,
                               const std::function<void(std::span<const float>)>& take);

} // namespace ferrow::dsp
