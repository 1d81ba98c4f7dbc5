// The files a separation engine leaves behind: which ones, in which order, under which names.
#pragma once

#include "models/model_enums.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::separation
{

// The sources a pretrained Demucs model writes, in its own order: the four-source models give
// drums, bass, other, vocals; "htdemucs_6s" adds guitar and piano. None for a model we do not know.
std::optional<std::vector<std::string>> demucs_source_order(std::string_view model);

// The files named "{source}.wav" in `source_order` first, in that order, then every other file in
// the order given (the order they were written).
std::vector<std::filesystem::path> in_source_order(const std::vector<std::filesystem::path>& files,
                                                   const std::vector<std::string>& source_order);

// The source an audio-separator file holds, taken from the last parenthesised group of its name
// ("0 Song_(Vocals)_model_bs_roformer_ep_317_sdr_12.9755" gives "vocals"), lower-cased with spaces
// as "_"; the name itself when it has no group.
std::string audio_separator_source(std::string_view file_stem);

// The ".wav" files directly inside `folder` (any case of the extension, hidden files left out),
// oldest first, files written at the same time by name.
std::vector<std::filesystem::path> wav_files_in_write_order(const std::filesystem::path& folder);

// The stem type whose value equals the file's stem lower-cased; OTHER when none does.
models::StemType generated_stem_type(const std::filesystem::path& file);

} // namespace ferrow::separation
