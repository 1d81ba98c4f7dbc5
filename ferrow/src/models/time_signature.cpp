#include "models/time_signature.hpp"

namespace ferrow::models
{

std::string time_signature_text(std::size_t beats_per_bar)
{
    return std::to_string(beats_per_bar) + "/4";
}

std::size_t beats_per_bar_of(const std::string& time_signature)
{
    for (std::size_t beats = fewest_beats_per_bar; beats <= most_beats_per_bar; ++beats)
    {
        if (time_signature == time_signature_text(beats))
        {
            return beats;
        }
    }
    return most_beats_per_bar;
}

} // namespace ferrow::models
