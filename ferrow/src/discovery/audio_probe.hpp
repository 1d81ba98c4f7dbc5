// Audio file headers read through libsndfile, without decoding samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ferrow::discovery
{

struct AudioHeader
{
    std::int64_t sample_rate = 0;
    std::int64_t channels = 0;
    std::int64_t frames = 0;
    double duration_seconds = 0.0;
    std::optional<std::string> subtype; // libsndfile's sample-format name: "FLOAT", "PCM_24", ...
};

// Nothing when the file cannot be opened or its header cannot be read.
std::optional<AudioHeader> probe_audio(const std::filesystem::path& path);

// The name of a libsndfile sample-format code (the SF_FORMAT_ subtype without its prefix).
std::optional<std::string> subtype_name(int format);

} // namespace ferrow::discovery
