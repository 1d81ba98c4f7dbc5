// Damaging a WAV file's header the way a broken or hostile export would, for the tests of what
// ferrow refuses to read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace ferrow::test
{

// Overwrites the sample rate (and the byte rate that follows it) of a WAV file whose "fmt " chunk
// comes first, as libsndfile writes it; the samples stay as they were.
inline void set_wav_sample_rate(const std::filesystem::path& path, std::uint32_t rate, int block_align)
{
    const auto little_endian = [](std::uint32_t value)
    {
        return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    };
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(24);
    file << little_endian(rate) << little_endian(rate * static_cast<std::uint32_t>(block_align));
}

} // namespace ferrow::test
