#pragma once

#include <span>

namespace ferrow::dsp
{

// The cosine of the angle between two signals or feature vectors, both cut to the shorter length;
// 0 when the product of their lengths is at most 1e-8 (either is silent or empty).
double cosine_similarity(std::span<const float> a, std::span<const float> b);

} // namespace ferrow::dsp
