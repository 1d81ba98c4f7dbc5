/*
 * Loads a whole file with one read of known size and turns failures into a MidiError naming the
 * path, while writing is handed to the whole-file writer.
 */
#include "midi/file_bytes.hpp"

#include "files/whole_file.hpp"
#include "midi/midi_error.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fstream>

namespace ferrow::midi
{

Bytes read_file_bytes(const std::filesystem::path& path)
{
    // Some platforms let a stream open a folder, and the size taken below would then mean nothing.
    if (std::filesystem::is_directory(path))
        throw MidiError(fmt::format("Could not open MIDI file {}: it is a folder", path.string()));
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw MidiError(fmt::format("Could not open MIDI file {}: {}", path.string(), std::strerror(errno)));
    // The stream was opened at its end, so the position is the size; an empty file gives 0 and
    // returns empty bytes.
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw MidiError(fmt::format("Could not read MIDI file {}", path.string()));
    Bytes bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        throw MidiError(fmt::format("Could not read MIDI file {}", path.string()));
    return bytes;
}

void write_file_bytes(const std::filesystem::path& path, ByteView bytes)
{
    files::write_whole_bytes(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

} // namespace ferrow::midi
