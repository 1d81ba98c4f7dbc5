// How a song export names its files and folders: extensions, numbered stems, stem-name
// classification and song titles. Pure text rules, shared by discovery and the project scan.
#pragma once

#include "models/model_enums.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::discovery
{

// The audio file extensions discovery takes, lower case with their dot: ".aif", ".aiff", ...
std::span<const std::string_view> audio_extensions();
bool has_audio_extension(const std::filesystem::path& path); // case-insensitive
bool has_midi_extension(const std::filesystem::path& path);

// "5 Backing Vocals" is track 5, stem name "Backing Vocals".
struct NumberedStem
{
    std::int64_t track_number = 0;
    std::string stem_name;
};
std::optional<NumberedStem> parse_numbered_stem(std::string_view stem);

// The stem type a name stands for: the whole name, then its innermost parenthesised groups from last
// to first, each looked up as written and with spaces as underscores. OTHER when nothing matches.
models::StemType classify_stem_name(std::string_view name);

// A MIDI file's stem type: its name classified as a stem name, or else, when it starts with the song
// title followed by a space, hyphen or underscore, the rest of the name ("Velvet Static Drums" with
// the title "Velvet Static" is DRUMS). The title is compared ignoring ASCII case.
models::StemType classify_midi_name(std::string_view name, std::string_view song_title);

// "My Song (Drums) - Remix" → "My Song": drops a trailing instrument group and remix suffixes.
std::string sanitize_title(std::string_view name);

// The song titles a folder name can stand for: "Song - Stems" → {"Song - Stems", "Song"}.
std::vector<std::string> title_candidates_for_directory(std::string_view folder_name);

// Folder names the project scan never enters.
bool is_skipped_folder_name(std::string_view name);

std::string to_lower_ascii(std::string_view text);
std::string_view trim_whitespace(std::string_view text);

} // namespace ferrow::discovery
