#pragma once

#include <cstddef>
#include <cstdint>

namespace KnownJuceFaults
{
// JUCE 7's JSON parser accumulates an integer literal in a 64-bit integer without an overflow
// check (JSONParser::parseNumber), so nineteen digits or more can overflow, which the undefined-
// behaviour sanitizer rightly reports. The code is JUCE's, and the wrapped number reaches our
// saturating readers like any other, so the fuzzers pass such inputs over instead of stopping.
inline bool hasOverlongDigitRun(const std::uint8_t* data, std::size_t size)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        run = data[i] >= '0' && data[i] <= '9' ? run + 1 : 0;
        if (run >= 19)
            return true;
    }
    return false;
}
} // namespace KnownJuceFaults
