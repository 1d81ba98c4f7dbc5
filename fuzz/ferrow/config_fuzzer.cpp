// Any text as a quantise grid: it reads as an exact fraction in lowest terms with a positive
// denominator, or fails with std::invalid_argument.
#include "fuzz_entry.h"
#include "models/config.hpp"

#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        const auto fraction = ferrow::config::parse_fraction(text);
        if (fraction.denominator <= 0 || std::gcd(fraction.numerator, fraction.denominator) != 1)
        {
            __builtin_trap();
        }
    }
    catch (const std::invalid_argument&)
    {
    }
    return 0;
}
