// Any bytes as a MIDI file and as one track's data for the key-signature sanitiser: it copies or
// fails with a MidiError, and never lengthens the file.
#include "fuzz_entry.h"
#include "midi/key_signature_sanitizer.hpp"
#include "midi/midi_error.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ferrow::midi;
    const ByteView bytes(data, size);
    try
    {
        if (sanitize_key_signatures(bytes).bytes.size() > size)
        {
            __builtin_trap();
        }
    }
    catch (const MidiError&)
    {
    }
    try
    {
        static_cast<void>(_sanitize_track_chunk(bytes));
    }
    catch (const MidiError&)
    {
    }
    return 0;
}
