#include "export/sampler/clip_naming.hpp"

#include "console/console.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cmath>
#include <sstream>
#include <utility>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClipKind;
using models::StemType;

struct StemName
{
    StemType stem_type;
    std::string_view label;
    int priority;
};

constexpr int unlisted_stem_priority = 98;

constexpr std::array<StemName, 18> stem_names = {{
    {StemType::DRUMS, "Drum", 0},
    {StemType::BASS, "Bass", 1},
    {StemType::PERCUSSION, "Perc", 2},
    {StemType::SYNTH, "Synth", 3},
    {StemType::LEAD, "Lead", 4},
    {StemType::PAD, "Pad", 5},
    {StemType::KEYBOARD, "Keys", 6},
    {StemType::PIANO, "Piano", 7},
    {StemType::GUITAR, "Guitar", 8},
    {StemType::VOCALS, "Vocal", 9},
    {StemType::BACKING_VOCALS, "Backing Vocal", 10},
    {StemType::FX, "FX", 11},
    {StemType::SAMPLE, "Sample", 12},
    {StemType::STRINGS, "Strings", unlisted_stem_priority},
    {StemType::BRASS, "Brass", unlisted_stem_priority},
    {StemType::WOODWINDS, "Woodwinds", unlisted_stem_priority},
    {StemType::FULL_MIX, "Song", 99},
    {StemType::OTHER, "Clip", unlisted_stem_priority},
}};

constexpr std::array<std::pair<std::string_view, int>, 10> section_priorities = {{
    {"intro", 0},
    {"verse", 1},
    {"pre-chorus", 2},
    {"pre_chorus", 2},
    {"chorus", 3},
    {"drop", 3},
    {"bridge", 4},
    {"breakdown", 5},
    {"outro", 6},
    {"full_song", 99},
}};

constexpr int unlisted_section_priority = 50;

const StemName* find_stem(StemType stem_type)
{
    for (const StemName& name : stem_names)
    {
        if (name.stem_type == stem_type)
            return &name;
    }
    return nullptr;
}

std::string beats_text(double beats)
{
    if (beats == std::floor(beats) && std::abs(beats) < 1e15)
        return fmt::format("{}", static_cast<std::int64_t>(beats));
    return console::shortest_decimal(beats);
}

} // namespace

std::string_view stem_label(StemType stem_type)
{
    const StemName* name = find_stem(stem_type);
    return name ? name->label : "Clip";
}

int stem_priority(StemType stem_type)
{
    const StemName* name = find_stem(stem_type);
    return name ? name->priority : unlisted_stem_priority;
}

int section_priority(std::string_view section_label)
{
    for (const auto& [label, priority] : section_priorities)
    {
        if (label == section_label)
            return priority;
    }
    return unlisted_section_priority;
}

std::string display_section(std::string_view section_label)
{
    if (section_label.empty())
        return "Full Song";
    std::string spaced(section_label);
    for (char& c : spaced)
    {
        if (c == '_' || c == '-')
            c = ' ';
    }
    std::istringstream words(spaced);
    std::string display;
    for (std::string word; words >> word;)
    {
        for (std::size_t i = 0; i < word.size(); ++i)
        {
            const auto c = static_cast<unsigned char>(word[i]);
            word[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
        }
        display += (display.empty() ? "" : " ") + word;
    }
    return display;
}

std::string role_name(std::string_view section_label, StemType stem_type, SamplerClipKind kind,
                      double length_beats, int index)
{
    const std::string_view stem = stem_label(stem_type);
    const std::string section = display_section(section_label);
    switch (kind)
    {
    case SamplerClipKind::ONE_SHOT:
        return fmt::format("{} One-Shot {:02}", stem, index);
    case SamplerClipKind::FILL:
        return fmt::format("{} {} Fill", section, stem);
    case SamplerClipKind::TRANSITION:
        return fmt::format("{} {} Transition", section, stem);
    default:
        return fmt::format("{} {} {}-Beat Loop", section, stem, beats_text(length_beats));
    }
}

} // namespace ferrow::sampler
