/*
 * Keeps the fixed knowledge about tracks: which name and colour belong to each kind of stem, which
 * names the export manages, and which MIDI track suits a kind. Names and colours come from one
 * table indexed by the enum's numeric value, and the list of managed audio names is derived from
 * that table, so a change there reaches all of them.
 */
#include "export/als/track_catalog.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace ferrow::als
{
namespace
{

using models::StemType;

// An entry does not say which kind it is for; only its position does. Inserting or reordering
// kinds in StemType without the same change in the table would silently give stems the wrong names
// and colours.
struct TrackLook
{
    std::string_view name;
    std::int64_t colour = 0;
};

// In StemType order.
constexpr std::array<TrackLook, 19> track_looks = {{
    {"Drums", 69}, {"Bass", 4},        {"Vocals", 57},   {"Backing Vocals", 58}, {"Synth", 24},
    {"FX", 45},    {"Percussion", 17}, {"Sample", 38},   {"Guitar", 11},         {"Strings", 33},
    {"Brass", 13}, {"Woodwinds", 30},  {"Keyboard", 26}, {"Piano", 27},          {"Organ", 25},
    {"Pad", 50},   {"Lead", 51},       {"Full Mix", 0},  {"Other", 6},
}};

const TrackLook& look(StemType type)
{
    // at() throws std::out_of_range for a value past the table's end, where plain indexing would
    // read beyond it.
    return track_looks.at(static_cast<std::size_t>(type));
}

} // namespace

std::string_view track_name(StemType type)
{
    return look(type).name;
}

std::int64_t track_colour(StemType type)
{
    return look(type).colour;
}

const std::array<std::string_view, 19>& managed_audio_track_names()
{
    // Built on the first call and shared afterwards. The views point at string literals, so they
    // stay valid for the whole run.
    static const std::array<std::string_view, 19> names = []
    {
        std::array<std::string_view, 19> result;
        std::transform(track_looks.begin(), track_looks.end(), result.begin(),
                       [](const TrackLook& entry) { return entry.name; });
        return result;
    }();
    return names;
}

bool is_managed_audio_track_name(std::string_view name)
{
    const auto& names = managed_audio_track_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_managed_midi_track_name(std::string_view name)
{
    return std::find(managed_midi_track_names.begin(), managed_midi_track_names.end(), name) !=
           managed_midi_track_names.end();
}

std::string_view preferred_midi_track(StemType type)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a kind added later.
    switch (type)
    {
    case StemType::DRUMS:
    case StemType::PERCUSSION:
        return "MIDI Drums";
    case StemType::BASS:
        return "MIDI Bass";
    case StemType::SYNTH:
    case StemType::GUITAR:
    case StemType::STRINGS:
    case StemType::BRASS:
    case StemType::WOODWINDS:
    case StemType::KEYBOARD:
    case StemType::PIANO:
    case StemType::ORGAN:
    case StemType::PAD:
    case StemType::LEAD:
        return "MIDI Synth";
    case StemType::FX:
        return "MIDI FX";
    case StemType::SAMPLE:
    case StemType::FULL_MIX:
    case StemType::OTHER:
        return "MIDI (Song)";
    case StemType::VOCALS:
    case StemType::BACKING_VOCALS:
        // Vocals have no MIDI track of their own; the empty result sends assign_midi_tracks to its
        // first free track.
        break;
    }
    return {};
}

std::string midi_clip_name(StemType type)
{
    if (type == StemType::OTHER || type == StemType::FULL_MIX)
    {
        return "MIDI (Song)";
    }
    std::string words(models::to_string(type));
    bool word_start = true;
    // Underscores become spaces and each word gets a capital, so "backing_vocals" would turn into
    // "MIDI Backing Vocals".
    for (char& c : words)
    {
        if (c == '_')
        {
            c = ' ';
            word_start = true;
            continue;
        }
        if (word_start)
        {
            // std::toupper is undefined for negative values other than EOF, which a plain char can
            // hold, hence the cast.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        word_start = false;
    }
    return "MIDI " + words;
}

std::string default_template_name(std::int64_t ableton_version)
{
    // Only 11 selects the first name; every other number gets the Ableton 12 name.
    return ableton_version == 11 ? "Ableton 11 Template.als" : "Ableton 12 Template.als";
}

} // namespace ferrow::als
