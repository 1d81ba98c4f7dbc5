#include "files/wav_completeness.hpp"

#include <array>
#include <cstdint>
#include <fstream>

namespace ferrow::files
{
namespace
{

constexpr std::uint64_t chunk_header_size = 8;

std::uint32_t little_endian_u32(const std::array<char, 4>& bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

struct ChunkHeader
{
    std::string id;
    std::uint32_t size = 0;
};

std::optional<ChunkHeader> read_chunk_header(std::ifstream& in)
{
    std::array<char, 4> id{};
    std::array<char, 4> size{};
    if (!in.read(id.data(), 4) || !in.read(size.data(), 4))
        return std::nullopt;
    return ChunkHeader{std::string(id.begin(), id.end()), little_endian_u32(size)};
}

std::string claims(std::uint64_t claimed, std::uint64_t written)
{
    return "its header claims " + std::to_string(claimed) + " bytes but " + std::to_string(written) +
           " were written";
}

} // namespace

std::optional<std::string> wav_size_fault(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uint64_t file_size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in)
        return "it cannot be read back";
    const auto riff = read_chunk_header(in);
    std::array<char, 4> form{};
    if (!riff || riff->id != "RIFF" || !in.read(form.data(), 4) ||
        std::string(form.begin(), form.end()) != "WAVE")
        return std::nullopt;
    const std::uint64_t claimed = std::uint64_t{riff->size} + chunk_header_size;
    if (claimed != file_size)
        return claims(claimed, file_size);
    std::uint64_t offset = chunk_header_size + 4;
    while (const auto chunk = read_chunk_header(in))
    {
        offset += chunk_header_size;
        const std::uint64_t end = offset + chunk->size;
        if (end > file_size)
            return "its " + chunk->id + " chunk claims " + std::to_string(chunk->size) + " bytes but " +
                   std::to_string(file_size - offset) + " were written";
        if (chunk->id == "data")
            return std::nullopt;
        offset = end + (chunk->size & 1U);
        in.seekg(static_cast<std::streamoff>(offset));
    }
    return "it has no complete data chunk";
}

} // namespace ferrow::files
