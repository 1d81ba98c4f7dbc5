// Files written whole or not at all: the content goes to a partial file beside the target and is
// renamed over it only once complete, so a run that fails or is killed leaves either the old file or
// the new one, never half of one. A killed run's partial files are recognisable and removed later.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace ferrow::files
{

// The partial file beside `target`: ".{stem}.{process id}.partial{extension}" in the same folder,
// keeping the extension so that tools which choose a format by it (ffmpeg, libsndfile) still do,
// and the process id so that no two runs ever share one.
std::filesystem::path partial_path(const std::filesystem::path& target);

// True for names that partial_path gives.
bool is_partial_file(const std::filesystem::path& path);

// Calls `write` with the partial path, syncs the partial file to the disk, checks that a WAV file
// holds what its header claims (wav_completeness.hpp), then renames the partial file over
// `target`. When `write` throws, writes nothing or leaves an incomplete WAV file
// (std::runtime_error "Incomplete output file {target}: {what}"), the partial file is removed, the target is
// left as it was and the error propagates (a missing partial file raises std::runtime_error naming the
// target) - unless the target's folder takes no file any more (full, read-only, not permitted): then, as when
// the rename fails, OutputLocationError names the target and the reason. A target that did not exist before
// is noted in the run's footprint.
void write_whole(const std::filesystem::path& target,
                 const std::function<void(const std::filesystem::path& partial)>& write);

// write_whole with these bytes, checked to be all on the disk; any failure to write them is an
// OutputLocationError.
void write_whole_bytes(const std::filesystem::path& target, std::string_view bytes);

// A copy of `source` written whole as `target`, as long as the source, keeping the source's
// modification time and permission bits.
void copy_whole(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes the partial files a killed run left directly inside `folder` (none when it does not exist).
void remove_partial_files(const std::filesystem::path& folder);

} // namespace ferrow::files
