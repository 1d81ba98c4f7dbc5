#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <vector>

namespace KnownJuceFaults
{
// JUCE 7's JSON parser reads numbers without overflow checks, which the undefined-behaviour
// sanitizer rightly reports: JSONParser::parseNumber accumulates an integer literal in a 64-bit
// integer (nineteen digits or more can overflow), and CharacterFunctions::readDoubleValue
// accumulates a decimal exponent in an int (ten significant exponent digits can overflow). The
// code is JUCE's, and the wrapped number reaches our saturating readers like any other, so the
// fuzzers pass such inputs over instead of stopping. The bytes are decoded as JUCE decodes them: it
// reads a stray UTF-8 continuation byte such as 0xB2 as the digit '2'.
inline bool overflowsJuceNumberParsing(const std::uint8_t* data, std::size_t size)
{
    // The whole buffer, NUL bytes included: JUCE keeps the bytes after an embedded NUL in the text it
    // parses, and has been seen to read a number from them.
    std::vector<char> bytes(data, data + size);
    bytes.push_back(0);
    juce::CharPointer_UTF8 character(bytes.data());
    const char* const end = bytes.data() + size;
    int digitRun = 0;
    int exponentDigits = -1; // significant digits of the exponent after an 'e'; -1 when outside one
    juce::juce_wchar previous = 0;
    // getAndAdvance, as the parser reads; a cut-off UTF-8 sequence at the end stops at the final NUL.
    while (character.getAddress() < end)
    {
        const auto c = character.getAndAdvance();
        const bool digit = juce::CharacterFunctions::isDigit(c);
        digitRun = digit ? digitRun + 1 : 0;
        const bool exponentSign = (c == '+' || c == '-') && (previous == 'e' || previous == 'E');
        if (c == 'e' || c == 'E')
            exponentDigits = 0;
        else if (digit && exponentDigits >= 0 && (exponentDigits > 0 || c != '0'))
            ++exponentDigits; // leading zeros of an exponent are skipped, as the parser skips them
        else if (!digit && !exponentSign)
            exponentDigits = -1;
        if (digitRun >= 19 || exponentDigits >= 10)
            return true;
        previous = c;
    }
    return false;
}

// JUCE 7's WAV reader names the channels of a WAVE_FORMAT_EXTENSIBLE file beyond its channel mask
// "discrete" ones by counting up from AudioChannelSet::discreteChannel0 in the ChannelType enum
// (WavAudioFormatReader::getChannelLayoutFromMask), which is 128; 128 such channels on, the count
// leaves the enum's range and the sanitizer reports an invalid enum load. The value only ever goes back
// into an int and nothing reads the names of a clip's channels, so the clip fuzzer passes over
// inputs holding an extensible "fmt " chunk of more than 64 channels.
inline bool overflowsJuceChannelLayout(const std::uint8_t* data, std::size_t size)
{
    const auto readShort = [data](std::size_t at)
    { return static_cast<unsigned>(data[at] | (data[at + 1] << 8)); };
    for (std::size_t at = 0; at + 12 <= size; ++at)
        if (std::memcmp(data + at, "fmt ", 4) == 0 && readShort(at + 8) == 0xfffe && readShort(at + 10) > 64)
            return true;
    return false;
}
} // namespace KnownJuceFaults
