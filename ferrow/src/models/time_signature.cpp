#include "models/time_signature.hpp"

#include <array>

namespace ferrow::models
{

int numerator_of(const Meter& meter)
{
    return static_cast<int>(meter.compound ? 3 * meter.beats : meter.beats);
}

int denominator_of(const Meter& meter)
{
    return meter.compound ? 8 : 4;
}

std::string time_signature_text(const Meter& meter)
{
    return std::to_string(numerator_of(meter)) + "/" + std::to_string(denominator_of(meter));
}

std::string time_signature_text(std::size_t beats_per_bar)
{
    return time_signature_text(Meter{beats_per_bar, false});
}

namespace
{
constexpr std::array<Meter, 5> known_meters{{{2, false}, {3, false}, {4, false}, {2, true}, {4, true}}};
} // namespace

Meter meter_of(const std::string& time_signature)
{
    for (const Meter& meter : known_meters)
    {
        if (time_signature == time_signature_text(meter))
        {
            return meter;
        }
    }
    return {};
}

std::optional<Meter> known_meter(int numerator, int denominator)
{
    for (const Meter& meter : known_meters)
    {
        if (numerator == numerator_of(meter) && denominator == denominator_of(meter))
        {
            return meter;
        }
    }
    return std::nullopt;
}

std::size_t beats_per_bar_of(const std::string& time_signature)
{
    const Meter meter = meter_of(time_signature);
    return meter.compound ? 3 * meter.beats / 2 : meter.beats;
}

std::string known_time_signature(const std::string& time_signature)
{
    return time_signature_text(meter_of(time_signature));
}

} // namespace ferrow::models
