#pragma once

#include "dsp/recurrence.hpp"

#include <cstddef>
#include <vector>

namespace ferrow::dsp
{

// Checkerboard novelty of a self-similarity matrix, one value per frame. For frame i from `kernel`
// to frames − kernel − 1, take the 2 kernel × 2 kernel block centred on (i, i): the mean of its
// top-left and bottom-right quarters (within what comes before i, within what comes after) minus
// the mean of the other two (across i). Every other frame, and every frame when kernel is 0, is 0.
// Only pairs fewer than 2 kernel frames apart are read, so a band with that reach gives the same
// curve as the whole matrix. Sums are taken in double.
std::vector<float> checkerboard_novelty(const RecurrenceMatrix& matrix, std::size_t kernel);

} // namespace ferrow::dsp
