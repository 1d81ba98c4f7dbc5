// An arrangement clip for one processed stem, warped on the song's beats.
#pragma once

#include "export/als/warp_markers.hpp"
#include "models/model_enums.hpp"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::als
{

// What a clip needs to know about its stem file.
struct StemFacts
{
    std::filesystem::path path; // absolute
    std::int64_t frames = 0;
    std::int64_t sample_rate = 0;
    std::int64_t modified_seconds = 0; // since the epoch, whole seconds
};

// Reads the stem's header and modification time; throws std::runtime_error naming the file when
// its header cannot be read.
StemFacts read_stem_facts(const std::filesystem::path& path);

// How the set refers to the stem: relative to the set's folder ("stems/05_drums.wav") when the stem
// lies below it, else the stem's absolute path.
std::string sample_relative_path(const std::filesystem::path& stem, const std::filesystem::path& set_path);

// The clip's length in beats: the stem's duration at `tempo` BPM, at least one beat.
double audio_clip_end(const StemFacts& stem, double tempo);

// Appends to `parent` a clip built from `prototype` for the stem: named and coloured after its
// kind, pointing at its file, warped on `pairs` (or from start to end without them), as long as
// its warped audio (never shorter than audio_clip_end). Values missing from the prototype are
// left out. Returns the clip.
pugi::xml_node append_audio_clip(pugi::xml_node parent, pugi::xml_node prototype, const StemFacts& stem,
                                 models::StemType type, const std::filesystem::path& set_path, double tempo,
                                 std::int64_t clip_id, const std::optional<std::vector<WarpPair>>& pairs);

} // namespace ferrow::als
