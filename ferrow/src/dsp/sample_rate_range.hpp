// The sample rates ferrow reads audio at: from telephone-band recordings to the fastest studio rate.
// A header outside them is damaged or hostile: 88 KB of samples at a claimed 1 Hz last six hours,
// and converting or analysing them would cost hours and gigabytes for nothing.
#pragma once

#include <cstdint>
#include <string>

namespace ferrow::dsp
{

inline constexpr std::int64_t min_sample_rate = 8000;
inline constexpr std::int64_t max_sample_rate = 768000;

constexpr bool is_supported_sample_rate(std::int64_t rate)
{
    return rate >= min_sample_rate && rate <= max_sample_rate;
}

// "sample rate {rate} Hz is outside 8000–768000 Hz".
std::string unsupported_sample_rate(std::int64_t rate);

} // namespace ferrow::dsp
