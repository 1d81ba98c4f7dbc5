#include "dsp/novelty.hpp"

#include <algorithm>

namespace ferrow::dsp
{
namespace
{

// The first link of a row (sorted by column) at or after a column that only grows.
struct Cursor
{
    std::size_t position = 0;

    void advance_to(const std::vector<RecurrenceLink>& row, std::size_t column)
    {
        while (position < row.size() && row[position].column < column)
        {
            ++position;
        }
    }
};

} // namespace

std::vector<float> checkerboard_novelty(const RecurrenceMatrix& matrix, std::size_t kernel)
{
    const std::size_t frames = matrix.size;
    std::vector<float> novelty(frames, 0.0f);
    if (kernel == 0 || frames < 2 * kernel + 1)
    {
        return novelty;
    }
    // Each row adds to the blocks it lies in: those of frames i with i − kernel <= row < i + kernel.
    // Its part of a block is the sum of its links before column i (within the block) and from i on,
    // read as differences of the row's running sums.
    std::vector<double> contrast(frames, 0.0);
    std::vector<double> running;
    for (std::size_t r = 0; r < frames; ++r)
    {
        const auto& row = matrix.rows[r];
        if (row.empty())
        {
            continue;
        }
        running.assign(row.size() + 1, 0.0);
        for (std::size_t i = 0; i < row.size(); ++i)
        {
            running[i + 1] = running[i] + static_cast<double>(row[i].affinity);
        }
        const std::size_t first = std::max(kernel, r + 1 > kernel ? r + 1 - kernel : 0);
        const std::size_t last = std::min(frames - kernel - 1, r + kernel);
        Cursor block_start;
        Cursor centre;
        Cursor block_end;
        for (std::size_t i = first; i <= last; ++i)
        {
            block_start.advance_to(row, i - kernel);
            centre.advance_to(row, i);
            block_end.advance_to(row, i + kernel);
            const double before = running[centre.position] - running[block_start.position];
            const double after = running[block_end.position] - running[centre.position];
            contrast[i] += r < i ? before - after : after - before;
        }
    }
    const double cells = static_cast<double>(kernel * kernel);
    for (std::size_t i = kernel; i + kernel < frames; ++i)
    {
        novelty[i] = static_cast<float>(contrast[i] / cells);
    }
    return novelty;
}

} // namespace ferrow::dsp
