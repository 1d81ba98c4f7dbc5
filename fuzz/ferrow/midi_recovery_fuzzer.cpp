// Any bytes as a MIDI file from another program: the malformed-data repair on its own, and the
// resilient loader the pipeline uses (read, then the key-signature sanitiser or the repair), which
// returns the file or fails with a MidiError.
#include "fuzz_entry.h"
#include "midi/malformed_repair.hpp"
#include "midi/midi_error.hpp"
#include "midi_cleanup/midi_resilient_loader.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// The file the loader reads, one per fuzzing process, removed when the process ends.
struct InputFile
{
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ferrow-fuzz-" + std::to_string(::getpid()) + ".mid");

    ~InputFile() { std::filesystem::remove(path); }

    void write(const std::uint8_t* data, std::size_t size) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
        {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ferrow;
    static const InputFile input_file;

    static_cast<void>(midi::repair_malformed_midi(midi::ByteView(data, size)));

    input_file.write(data, size);
    try
    {
        static_cast<void>(midi_cleanup::_load_midi_resilient(input_file.path));
    }
    catch (const midi::MidiError&)
    {
    }
    return 0;
}
