#include "export/sampler/package_layout.hpp"

#include "export/sampler/clip_naming.hpp"

#include <fmt/format.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClip;
using models::SamplerClipKind;
using models::StemType;

constexpr std::string_view empty_pad_colour = "#2b2f35";

bool loops_first_less(const SamplerClip& a, const SamplerClip& b)
{
    const auto key = [](const SamplerClip& clip)
    {
        return std::make_tuple(section_priority(clip.section_label), stem_priority(clip.stem_type),
                               clip.kind == SamplerClipKind::LOOP ? 0 : 1, -clip.confidence, clip.start_beat);
    };
    return key(a) < key(b);
}

std::vector<SamplerClip> with_label(const std::vector<SamplerClip>& clips, std::string_view label)
{
    std::vector<SamplerClip> selected;
    std::copy_if(clips.begin(), clips.end(), std::back_inserter(selected),
                 [&](const SamplerClip& clip) { return clip.section_label == label; });
    return selected;
}

// Section labels of the clips that get a bank of their own, by section priority, then name.
std::vector<std::string> bank_section_labels(const std::vector<SamplerClip>& clips)
{
    std::set<std::pair<int, std::string>> labels;
    for (const SamplerClip& clip : clips)
    {
        if (clip.section_label != "full_song" && clip.section_label != "one_shots")
            labels.insert({section_priority(clip.section_label), clip.section_label});
    }
    std::vector<std::string> ordered;
    for (const auto& [priority, label] : labels)
        ordered.push_back(label);
    return ordered;
}

models::SamplerBank bank(std::size_t index, std::string name, std::string section_label,
                         const std::vector<SamplerClip>& clips)
{
    return {static_cast<std::int64_t>(index), std::move(name), std::move(section_label),
            assign_pads(best_clips(clips, pads_per_bank))};
}

} // namespace

std::string clip_id(const DetectedClip& clip)
{
    const std::string text = fmt::format("{}:{:.6f}:{:.6f}:{}", clip.source_path.string(), clip.start_time,
                                         clip.end_time, models::to_string(clip.kind));
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    std::string hex = "clip_";
    for (std::size_t i = 0; i < 6; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

std::string slug(std::string_view text)
{
    std::string result;
    bool pending_separator = false;
    for (const char raw : text)
    {
        const char c = (raw >= 'A' && raw <= 'Z') ? static_cast<char>(raw - 'A' + 'a') : raw;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            if (pending_separator && !result.empty())
                result += '_';
            result += c;
            pending_separator = false;
        }
        else
        {
            pending_separator = true;
        }
    }
    return result.empty() ? "clip" : result;
}

std::string clip_file_name(std::size_t position, std::string_view role)
{
    return fmt::format("{:03}_{}.wav", position + 1, slug(role));
}

std::string_view stem_colour(StemType stem_type)
{
    switch (stem_type)
    {
    case StemType::DRUMS:
        return "#ff735d";
    case StemType::PERCUSSION:
        return "#ff8a5c";
    case StemType::BASS:
        return "#776cff";
    case StemType::SYNTH:
    case StemType::LEAD:
        return "#37c675";
    case StemType::PAD:
    case StemType::KEYBOARD:
    case StemType::PIANO:
    case StemType::STRINGS:
    case StemType::BRASS:
    case StemType::WOODWINDS:
        return "#42cbd4";
    case StemType::GUITAR:
        return "#44b56e";
    case StemType::VOCALS:
        return "#ffd36a";
    // A colour of their own: loops of one colour queue behind each other, and backing vocals are
    // meant to loop along with the lead.
    case StemType::BACKING_VOCALS:
        return "#c99cff";
    case StemType::FX:
        return "#ff64b7";
    case StemType::SAMPLE:
        return "#f7f2e8";
    default:
        return "#a7a9ad";
    }
}

std::vector<SamplerClip> best_clips(std::vector<SamplerClip> clips, std::size_t limit)
{
    std::stable_sort(clips.begin(), clips.end(), loops_first_less);
    if (clips.size() > limit)
        clips.resize(limit);
    return clips;
}

void number_equal_names(std::vector<models::SamplerClip>& clips)
{
    std::map<std::string, int> uses;
    for (const models::SamplerClip& clip : clips)
        ++uses[clip.name];
    std::map<std::string, int> numbered;
    for (models::SamplerClip& clip : clips)
    {
        if (uses[clip.name] > 1)
            clip.name = fmt::format("{} {}", clip.name, ++numbered[clip.name]);
    }
}

std::vector<models::SamplerPadAssignment> assign_pads(const std::vector<SamplerClip>& clips)
{
    std::vector<models::SamplerPadAssignment> pads;
    for (int i = 0; i < pads_per_bank; ++i)
    {
        models::SamplerPadAssignment pad;
        pad.pad_index = i;
        pad.row = i / 8;
        pad.column = i % 8;
        pad.note = base_note + i;
        pad.color = empty_pad_colour;
        if (static_cast<std::size_t>(i) < clips.size())
        {
            const SamplerClip& clip = clips[static_cast<std::size_t>(i)];
            pad.clip_id = clip.clip_id;
            pad.name = clip.name;
            pad.stem_type = clip.stem_type;
            pad.kind = clip.kind;
            pad.color = stem_colour(clip.stem_type);
            pad.empty = false;
            pad.playback_mode = clip.is_loop ? "hold" : "trigger";
        }
        pads.push_back(std::move(pad));
    }
    return pads;
}

std::vector<models::SamplerBank> build_banks(const std::vector<SamplerClip>& clips)
{
    std::vector<models::SamplerBank> banks{bank(0, "Full Song / Best Clips", "best", clips)};
    if (clips.size() <= static_cast<std::size_t>(pads_per_bank))
        return banks;
    for (const std::string& label : bank_section_labels(clips))
        banks.push_back(bank(banks.size(), display_section(label), label, with_label(clips, label)));
    const std::vector<SamplerClip> one_shots = with_label(clips, "one_shots");
    if (!one_shots.empty())
        banks.push_back(bank(banks.size(), "One-Shots", "one_shots", one_shots));
    return banks;
}

std::vector<models::SamplerControllerMapping> default_controller_mappings()
{
    std::vector<std::int64_t> sequential;
    std::vector<std::int64_t> launchpad;
    for (int pad = 0; pad < pads_per_bank; ++pad)
    {
        sequential.push_back(base_note + pad);
        launchpad.push_back((8 - pad / 8) * 10 + 1 + pad % 8);
    }
    return {{"generic_8x8", base_note, 1, sequential, true, "note_velocity"},
            {"ableton_push_user_port", base_note, 1, sequential, true, "push_user_port_note_velocity"},
            {"novation_launchpad_x_programmer", 11, 1, launchpad, true, "launchpad_rgb_sysex"}};
}

} // namespace ferrow::sampler
