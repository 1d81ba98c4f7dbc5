#pragma once

#include "midi/smf_walk.hpp"

#include <filesystem>

namespace ferrow::midi
{

Bytes read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, ByteView bytes);

} // namespace ferrow::midi
