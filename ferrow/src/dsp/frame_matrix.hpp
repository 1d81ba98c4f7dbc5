#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// Equally sized frames (spectra, band energies, feature vectors) stored frame-major: row i holds
// frame i, so each frame is contiguous. This is the transpose of the (bins × frames) layout that
// analysis papers and Python libraries print.
struct FrameMatrix
{
    std::size_t frames = 0;
    std::size_t bins = 0;
    std::vector<float> values;

    FrameMatrix() = default;
    FrameMatrix(std::size_t frame_count, std::size_t bin_count)
        : frames(frame_count), bins(bin_count), values(frame_count * bin_count, 0.0f)
    {
    }

    std::span<float> frame(std::size_t index) { return {values.data() + index * bins, bins}; }
    std::span<const float> frame(std::size_t index) const { return {values.data() + index * bins, bins}; }
    float at(std::size_t frame_index, std::size_t bin) const { return values[frame_index * bins + bin]; }
};

} // namespace ferrow::dsp
