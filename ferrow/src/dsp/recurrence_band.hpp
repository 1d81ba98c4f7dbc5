#pragma once

#include "dsp/frame_matrix.hpp"
#include "dsp/recurrence.hpp"

#include <cstddef>

namespace ferrow::dsp
{

// The links of recurrence_affinity(features, config) between frames at most `reach` apart, with the
// very same affinities (rows by ascending column); links farther apart are left out. Which frames
// link still depends on all frames (nearest neighbours and the bandwidth are global), so every frame
// is searched against all others, but no neighbour list and no matrix row is kept beyond the band:
// memory grows with the frames and the band's links, not with frames × k or frames². A float
// estimate of each distance, and the first coefficient's difference as a lower bound of it, rule
// out most pairs before their exact distance is taken; the exact distances decide, as in
// recurrence_affinity. Features must be finite. Throws std::invalid_argument unless
// 1 <= width <= frames.
RecurrenceMatrix recurrence_affinity_band(const FrameMatrix& features, const RecurrenceConfig& config,
                                          std::size_t reach);

} // namespace ferrow::dsp
