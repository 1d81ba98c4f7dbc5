// Any text as the names of a song export: the input up to its first zero byte is a file or folder
// name, the rest a song title. Every naming rule takes any text.
#include "discovery/discovery_names.hpp"
#include "fuzz_entry.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ferrow::discovery;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string_view name = input.substr(0, split);
    const std::string_view title =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    static_cast<void>(has_audio_extension(std::string(name)));
    static_cast<void>(has_midi_extension(std::string(name)));
    static_cast<void>(parse_numbered_stem(name));
    static_cast<void>(classify_stem_name(name));
    static_cast<void>(classify_midi_name(name, title));
    static_cast<void>(sanitize_title(name));
    static_cast<void>(title_candidates_for_directory(name));
    static_cast<void>(is_skipped_folder_name(name));
    static_cast<void>(to_lower_ascii(name));
    static_cast<void>(trim_whitespace(name));
    return 0;
}
