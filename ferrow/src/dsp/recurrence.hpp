#pragma once

#include "dsp/frame_matrix.hpp"

#include <cstddef>
#include <optional>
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

struct RecurrenceConfig
{
    std::size_t width = 1; // frames closer than this are never linked (1: only a frame to itself)
    std::optional<std::size_t>
        k; // neighbours per frame; default 2 ⌈√(n − 2 width + 1)⌉, or 2 when n <= 2 width + 1
};

// Affinity recurrence matrix of feature frames (Euclidean distance): every frame keeps its k
// nearest frames that are at least `width` frames away (ties to the earlier frame); a link stays
// only when each frame is among the other's neighbours (symmetric k-nearest-neighbour). A link of
// distance d has affinity exp(−d / b), b being the median over linked frames of their farthest link;
// when b is 0 every link has affinity 1. Identical frames (distance 0) are linked with affinity 1.
// Throws std::invalid_argument unless 1 <= width <= frames.
RecurrenceMatrix recurrence_affinity(const FrameMatrix& features, const RecurrenceConfig& config);

} // namespace ferrow::dsp
