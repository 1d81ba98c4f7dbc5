#pragma once

#include "midi/smf_walk.hpp"

#include <filesystem>

namespace ferrow::midi
{

// A failure to read raises MidiError naming the file.
Bytes read_file_bytes(const std::filesystem::path& path);

// Written whole (files/whole_file.hpp); a failure to write is a files::OutputLocationError.
void write_file_bytes(const std::filesystem::path& path, ByteView bytes);

} // namespace ferrow::midi
