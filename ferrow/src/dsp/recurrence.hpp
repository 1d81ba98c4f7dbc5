#pragma once

#include <cstddef>
#include <vector>

namespace ferrow::dsp
{

struct RecurrenceLink
{
    std::size_t column = 0;
    float affinity = 0.0f;
};

// Sparse square matrix over frames: rows[i] lists the frames linked to frame i, by ascending column.
// Unlisted pairs have affinity 0. A song's frame count squared would not fit in memory as floats.
struct RecurrenceMatrix
{
    std::size_t size = 0;
    std::vector<std::vector<RecurrenceLink>> rows;
};

} // namespace ferrow::dsp
