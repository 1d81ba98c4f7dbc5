// Writes every audio file of a song once into the stems folder in the target format (32-bit float
// WAV at the target rate and channel count), converting and trimming through ffmpeg in one pass, or
// copying files that already fit.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::audio_processing
{

// "{number:02d}_{stem type}.wav"; the number is the track number, else `index`, else 0.
std::string generate_output_filename(const models::DiscoveredFile& file,
                                     std::optional<std::int64_t> index = {});

// True unless the file is known to have the target rate, channel count and 32-bit float samples.
bool needs_conversion(const models::DiscoveredFile& file, const config::TavrinPrepConfig& config);

// The ffmpeg program to run: the environment variable FERROW_FFMPEG when it is set and not empty (a
// path, or a name looked up on the executable search path), else "ffmpeg". Read once per process.
const std::string& ffmpeg_program();

// The ffmpeg command line for one file; `trim_offset` seeks the input when given.
std::vector<std::string> ffmpeg_arguments(const std::filesystem::path& source,
                                          const std::filesystem::path& output,
                                          std::optional<double> trim_offset,
                                          const config::TavrinPrepConfig& config);

struct ProcessedAudio
{
    std::filesystem::path output_path;
    std::vector<std::string> steps; // notes for the manifest
};

// Called once ffmpeg has written a file in full, when only syncing it to the disk, checking it and
// renaming it into place remain: a caller that limits how many conversions run at once can start
// the next one then. Not called for files that are copied, skipped or not written in a dry run.
using ConvertedHandler = std::function<void()>;

// Writes one file as `output_path` (the caller names it, normally the stems folder joined with
// generate_output_filename). A failed, killed or unstartable ffmpeg and file-system errors are
// thrown; a fault of the output location as files::OutputLocationError.
ProcessedAudio process_audio_file(const models::DiscoveredFile& file,
                                  const std::filesystem::path& output_path, double offset_seconds,
                                  const config::TavrinPrepConfig& config,
                                  const ConvertedHandler& on_converted = {});

} // namespace ferrow::audio_processing
