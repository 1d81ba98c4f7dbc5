// The enumerations of ferrow's records; each is stored as its lower-case value text.
#pragma once

#include "models/enum_text.hpp"

#include <array>
#include <string_view>

namespace ferrow::models
{

// The position of each enumerator is tied to the text array below, so a new stem type goes in at
// the same place in both. OTHER is what the records hold until a stem type is set.
enum class StemType
{
    DRUMS,
    BASS,
    VOCALS,
    BACKING_VOCALS,
    SYNTH,
    FX,
    PERCUSSION,
    SAMPLE,
    GUITAR,
    STRINGS,
    BRASS,
    WOODWINDS,
    KEYBOARD,
    PIANO,
    ORGAN,
    PAD,
    LEAD,
    FULL_MIX,
    OTHER,
};

template <>
struct EnumTexts<StemType>
{
    static constexpr std::string_view name = "StemType";
    // The texts follow the order of the enumerators: PAD has the value 15 and "pad" stands at
    // index 15. A size larger than the number of texts still compiles and leaves empty texts at
    // the end, so raise it only together with a new text.
    static constexpr std::array<std::string_view, 19> values = {
        "drums",  "bass",   "vocals",  "backing_vocals", "synth",     "fx",       "percussion",
        "sample", "guitar", "strings", "brass",          "woodwinds", "keyboard", "piano",
        "organ",  "pad",    "lead",    "full_mix",       "other"};
};

enum class FileRole
{
    AUDIO_STEM,
    AUDIO_FULL_MIX,
    MIDI,
    UNKNOWN,
};

template <>
struct EnumTexts<FileRole>
{
    static constexpr std::string_view name = "FileRole";
    // These texts are what the JSON files hold, so rewording one changes the file format as well
    // as the display.
    static constexpr std::array<std::string_view, 4> values = {"audio_stem", "audio_full_mix", "midi",
                                                               "unknown"};
};

enum class SeparatorBackend
{
    DEMUCS,
    UVR,
};

template <>
struct EnumTexts<SeparatorBackend>
{
    static constexpr std::string_view name = "SeparatorBackend";
    static constexpr std::array<std::string_view, 2> values = {"demucs", "uvr"};
};

enum class SamplerClipKind
{
    LOOP,
    ONE_SHOT,
    FILL,
    TRANSITION,
    MIDI,
};

template <>
struct EnumTexts<SamplerClipKind>
{
    static constexpr std::string_view name = "SamplerClipKind";
    static constexpr std::array<std::string_view, 5> values = {"loop", "one_shot", "fill", "transition", "midi"};
};

} // namespace ferrow::models
