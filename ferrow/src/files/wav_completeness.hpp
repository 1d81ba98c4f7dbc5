// Whether a written WAV file holds all that its header claims. A writer that ran out of disk before
// it could go back and fill in the sizes leaves placeholders (ffmpeg's 0xFFFFFFFF) or counts that no
// longer match the file; such a file must not replace a complete one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ferrow::files
{

// What is wrong with the RIFF WAV file at `path`, such as "its header claims 4294967303 bytes but
// 8812 were written"; none when the RIFF size matches the file's size and its data chunk lies
// within the file. Files that are no RIFF WAV (another container, RF64) are not judged.
std::optional<std::string> wav_size_fault(const std::filesystem::path& path);

} // namespace ferrow::files
