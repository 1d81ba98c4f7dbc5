#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// Root mean square per frame. Frame i is centred on sample i × hop and covers frame_length samples;
// outside the signal the samples count as zeros (and still count in the mean). A signal of N > 0
// samples has 1 + N / hop frames; an empty signal has none.
std::vector<float> frame_rms(std::span<const float> samples, std::size_t frame_length = 2048,
                             std::size_t hop = 512);

} // namespace ferrow::dsp
