#pragma once

#include <juce_core/juce_core.h>

namespace KnownJuceFaults
{
// JUCE 7's JSON parser accumulates an integer literal in a 64-bit integer without an overflow
// check (JSONParser::parseNumber), so nineteen digits or more can overflow, which the undefined-
// behaviour sanitizer rightly reports. The code is JUCE's, and the wrapped number reaches our
// saturating readers like any other, so the fuzzers pass such inputs over instead of stopping.
// The bytes are decoded as JUCE decodes them: it reads a stray UTF-8 continuation byte such as
// 0xB2 as the digit '2'.
inline bool hasOverlongDigitRun(const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    auto character = text.getCharPointer();
    int run = 0;
    // getAndAdvance, as the parser reads: it stops at the end even after a cut-off UTF-8 sequence.
    for (auto c = character.getAndAdvance(); c != 0; c = character.getAndAdvance())
    {
        run = juce::CharacterFunctions::isDigit(c) ? run + 1 : 0;
        if (run >= 19)
            return true;
    }
    return false;
}
} // namespace KnownJuceFaults
