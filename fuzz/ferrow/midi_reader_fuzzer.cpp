// Any bytes as a Standard MIDI File: reading either succeeds or fails with a MidiError. What reads
// is written again and reads back, since cleaned MIDI files are written from what was read.
#include "fuzz_entry.h"
#include "midi/midi_error.hpp"
#include "midi/midi_reader.hpp"
#include "midi/midi_writer.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ferrow::midi;
    MidiFile file;
    try
    {
        file = read_midi(ByteView(data, size));
    }
    catch (const MidiError&)
    {
        return 0;
    }
    Bytes written;
    try
    {
        written = encode_midi(file);
    }
    catch (const MidiError&)
    {
        return 0;
    }
    static_cast<void>(read_midi(written));
    return 0;
}
