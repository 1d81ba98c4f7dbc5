#include "dsp/sample_rate_range.hpp"

namespace ferrow::dsp
{

std::string unsupported_sample_rate(std::int64_t rate)
{
    return "sample rate " + std::to_string(rate) + " Hz is outside " + std::to_string(min_sample_rate) + "–" +
           std::to_string(max_sample_rate) + " Hz";
}

} // namespace ferrow::dsp
