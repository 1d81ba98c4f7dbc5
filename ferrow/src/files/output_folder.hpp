// The folders ferrow writes into: created with a clear error when that is impossible, and checked
// when an outside program failed to write its output there.
#pragma once

#include <filesystem>
#include <system_error>

namespace ferrow::files
{

// Creates `folder` and its missing parents, noting each one it makes in the run's footprint. Throws
// OutputLocationError naming the folder and the reason: a file in the way ("{path} is a file, not a
// folder"), missing permission, a read-only or full disk.
void create_output_folder(const std::filesystem::path& folder);

// The error that writing and syncing a small file in `folder` meets right now (a full or read-only
// disk, missing permission, a missing folder), or none. Outside programs and libraries only say that
// they failed; this tells a fault of the output location from a fault of the file being converted.
// A folder found at fault stays so until note_written: writes failing at the same moment (parallel
// ffmpeg runs) free their space as they clean up, so a later check alone could miss what they met.
std::error_code write_fault(const std::filesystem::path& folder);

// A file was just written whole into `folder`, so it takes files again.
void note_written(const std::filesystem::path& folder);

} // namespace ferrow::files
