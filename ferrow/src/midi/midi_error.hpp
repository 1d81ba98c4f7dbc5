#pragma once

#include <stdexcept>

namespace ferrow::midi
{

// Every failure to decode, encode, read or write a MIDI file.
class MidiError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace ferrow::midi
