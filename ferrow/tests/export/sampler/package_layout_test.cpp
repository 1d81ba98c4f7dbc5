#include "export/sampler/package_layout.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClip;
using models::SamplerClipKind;
using models::StemType;
using Strings = std::vector<std::string>;

SamplerClip clip(std::string id, std::string section, StemType stem_type = StemType::DRUMS,
                 SamplerClipKind kind = SamplerClipKind::LOOP, double confidence = 0.5,
                 double start_beat = 0.0)
{
    SamplerClip result;
    result.clip_id = std::move(id);
    result.name = result.clip_id + " name";
    result.section_label = std::move(section);
    result.stem_type = stem_type;
    result.kind = kind;
    // Derived from the kind, so a test can't build a clip whose two fields disagree.
    result.is_loop = kind == SamplerClipKind::LOOP;
    result.confidence = confidence;
    result.start_beat = start_beat;
    return result;
}

Strings ids(const std::vector<SamplerClip>& clips)
{
    Strings result;
    for (const SamplerClip& c : clips)
        result.push_back(c.clip_id);
    return result;
}

TEST(PackageLayout, ClipIdentifiersHashStemTimesAndKind)
{
    DetectedClip loop;
    loop.source_path = "/song/processed/stems/01_drums.wav";
    loop.start_time = 0.0;
    loop.end_time = 8.0;
    loop.kind = SamplerClipKind::LOOP;
    // The literal identifier pins the exact text that gets hashed. A change in the path, the order
    // of the fields or the number format would give existing clips new identifiers and fail here.
    EXPECT_EQ(clip_id(loop), "clip_dce035dea898");

    DetectedClip hit = loop;
    hit.kind = SamplerClipKind::ONE_SHOT;
    hit.start_time = 1.2345678; // six decimals of the unrounded time
    hit.end_time = 2.0;
    EXPECT_EQ(clip_id(hit), "clip_94a6f7eda729");
}

TEST(PackageLayout, FileNamesFromPositionAndRole)
{
    // Letters are lowered, and each run of other characters becomes one underscore, with none left
    // at either end. The é of "Café" and the space after it form one such run, which gives
    // caf_keys. Text with nothing usable in it falls back to "clip", so a file name is not left
    // without a word.
    const std::pair<std::string_view, std::string_view> slugs[] = {
        {"Chorus Drum 8-Beat Loop", "chorus_drum_8_beat_loop"},
        {"  Drum One-Shot 03 ", "drum_one_shot_03"},
        {"Verse Bass 2.5-Beat Loop", "verse_bass_2_5_beat_loop"},
        {"__Pre   Chorus__", "pre_chorus"},
        {"Café Keys", "caf_keys"},
        {"", "clip"},
        {"--- !!", "clip"},
    };
    for (const auto& [text, expected] : slugs)
        EXPECT_EQ(slug(text), expected) << text;
    // The position counts from 0 and the number in the name from 1, padded to three digits.
    // Position 999 gives 1000, so the padding is a minimum width and large numbers are not cut.
    EXPECT_EQ(clip_file_name(0, "Intro Drum 16-Beat Loop"), "001_intro_drum_16_beat_loop.wav");
    EXPECT_EQ(clip_file_name(41, "Intro Drum 16-Beat Loop"), "042_intro_drum_16_beat_loop.wav");
    EXPECT_EQ(clip_file_name(999, "x"), "1000_x.wav");
}

TEST(PackageLayout, PadsCarryTheirClipOrStayEmpty)
{
    const std::vector<SamplerClip> clips = {clip("a", "verse", StemType::BASS, SamplerClipKind::LOOP),
                                            clip("b", "verse", StemType::FX, SamplerClipKind::FILL)};
    const auto pads = assign_pads(clips);

    ASSERT_EQ(pads.size(), 64u);
    EXPECT_EQ(pads[0].clip_id, "a");
    EXPECT_EQ(pads[0].color, "#776cff");
    EXPECT_EQ(pads[0].playback_mode, "hold");
    EXPECT_FALSE(pads[0].empty);
    EXPECT_EQ(pads[1].kind, SamplerClipKind::FILL);
    EXPECT_EQ(pads[1].color, "#ff64b7");
    EXPECT_EQ(pads[1].playback_mode, "trigger");
    const auto& last = pads[63];
    EXPECT_EQ(std::tie(last.pad_index, last.row, last.column, last.note, last.midi_channel),
              std::make_tuple(std::int64_t{63}, std::int64_t{7}, std::int64_t{7}, std::int64_t{99},
                              std::int64_t{1}));
    EXPECT_FALSE(last.clip_id.has_value());
    EXPECT_EQ(last.name, "");
    EXPECT_EQ(last.stem_type, StemType::OTHER);
    EXPECT_EQ(last.kind, SamplerClipKind::LOOP);
    EXPECT_EQ(last.color, "#2b2f35");
    EXPECT_TRUE(last.empty);
    EXPECT_EQ(last.playback_mode, "trigger");
    EXPECT_EQ(stem_colour(StemType::ORGAN), "#a7a9ad");
    EXPECT_NE(stem_colour(StemType::BACKING_VOCALS), stem_colour(StemType::VOCALS))
        << "loops of one colour queue behind each other; lead and backing vocals must loop together";
    EXPECT_EQ(stem_colour(StemType::WOODWINDS), "#42cbd4");
}

TEST(PackageLayout, BestClipsBySectionStemKindConfidenceThenStart)
{
    // The list is deliberately out of order and has one clip more than the limit. The chorus clip
    // comes first here but ranks last, so it is the one dropped. Among the verse drums the fill
    // trails the loops in spite of its confidence of 0.9; the loops then go 0.8, 0.7 at beat 4,
    // 0.7 at beat 8. Confidence counts before start here, the reverse of clip_sort_less.
    const std::vector<SamplerClip> clips = {
        clip("chorus drum", "chorus"),
        clip("verse bass", "verse", StemType::BASS),
        clip("verse drum fill", "verse", StemType::DRUMS, SamplerClipKind::FILL, 0.9),
        clip("verse drum late", "verse", StemType::DRUMS, SamplerClipKind::LOOP, 0.7, 8.0),
        clip("verse drum early", "verse", StemType::DRUMS, SamplerClipKind::LOOP, 0.7, 4.0),
        clip("verse drum best", "verse", StemType::DRUMS, SamplerClipKind::LOOP, 0.8, 12.0),
        clip("intro keys", "intro", StemType::KEYBOARD),
    };
    EXPECT_EQ(ids(best_clips(clips, 6)), (Strings{"intro keys", "verse drum best", "verse drum early",
                                                  "verse drum late", "verse drum fill", "verse bass"}));
}

TEST(PackageLayout, OneBankUpToSixtyFourClipsThenSectionAndOneShotBanks)
{
    // No clips still yield one bank, so a package has a grid to show even when it is empty.
    const auto empty = build_banks({});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].name, "Full Song / Best Clips");
    EXPECT_EQ(empty[0].section_label, "best");
    EXPECT_EQ(empty[0].pads.size(), 64u);
    EXPECT_TRUE(
        std::all_of(empty[0].pads.begin(), empty[0].pads.end(), [](const auto& pad) { return pad.empty; }));

    std::vector<SamplerClip> clips;
    // Even numbers become verse and odd ones chorus, 32 of each, which together just fill one
    // bank.
    for (int i = 0; i < 64; ++i)
        clips.push_back(clip(fmt::format("c{}", i), i % 2 ? "chorus" : "verse"));
    EXPECT_EQ(build_banks(clips).size(), 1u);

    // These three bring the total to 67, more than one bank can hold, and each tries a different
    // rule. The full_song clip adds no bank of its own, one-shots get the last bank, and
    // big_break, a section outside the usual ones, comes before that bank although its clip was
    // added after the hit.
    clips.push_back(clip("whole", "full_song"));
    clips.push_back(clip("hit", "one_shots", StemType::DRUMS, SamplerClipKind::ONE_SHOT));
    clips.push_back(clip("break", "big_break"));
    const auto banks = build_banks(clips);
    Strings names;
    for (const auto& bank : banks)
        names.push_back(fmt::format("{} {} {}", bank.index, bank.name, bank.section_label));
    EXPECT_EQ(names, (Strings{"0 Full Song / Best Clips best", "1 Verse verse", "2 Chorus chorus",
                              "3 Big Break big_break", "4 One-Shots one_shots"}));
    EXPECT_EQ(banks[4].pads[0].clip_id, "hit");
    EXPECT_TRUE(banks[4].pads[1].empty);
    // Pads 0 to 31 carry the 32 verse clips, so the first empty pad is number 32.
    EXPECT_EQ(banks[1].pads[31].empty, false);
    EXPECT_EQ(banks[1].pads[32].empty, true) << "32 verse clips";
}

TEST(PackageLayout, EqualNamesAreNumberedAndUniqueOnesStay)
{
    std::vector<SamplerClip> clips = {clip("a", "verse"), clip("b", "verse"), clip("c", "chorus"),
                                      clip("d", "verse")};
    clips[0].name = clips[1].name = clips[3].name = "Verse Drum 4-Beat Loop";
    clips[2].name = "Kick 01";
    number_equal_names(clips);
    Strings names;
    for (const SamplerClip& c : clips)
        names.push_back(c.name);
    EXPECT_EQ(names, (Strings{"Verse Drum 4-Beat Loop 1", "Verse Drum 4-Beat Loop 2", "Kick 01",
                              "Verse Drum 4-Beat Loop 3"}));
    for (const auto& bank : build_banks(clips))
    {
        std::set<std::string> seen;
        for (const auto& pad : bank.pads)
            EXPECT_TRUE(pad.empty || seen.insert(pad.name).second) << bank.name << ": " << pad.name;
    }
}

TEST(PackageLayout, ControllerMappingsForTheThreeProfiles)
{
    const auto mappings = default_controller_mappings();
    ASSERT_EQ(mappings.size(), 3u);
    EXPECT_EQ(mappings[0].controller, "generic_8x8");
    EXPECT_EQ(mappings[1].led_strategy, "push_user_port_note_velocity");
    EXPECT_EQ(mappings[0].notes.front(), 36);
    EXPECT_EQ(mappings[1].notes.back(), 99);
    const auto& launchpad = mappings[2];
    EXPECT_EQ(launchpad.controller, "novation_launchpad_x_programmer");
    EXPECT_EQ(launchpad.base_note, 11);
    EXPECT_EQ(launchpad.led_strategy, "launchpad_rgb_sysex");
    // The notes begin with 81 to 88 and end with 11 to 18, so the list starts at the highest row
    // and base_note names the lowest note, not the first entry. Elsewhere, as in the generic
    // mapping, the list begins at 36.
    EXPECT_THAT(std::vector<std::int64_t>(launchpad.notes.begin(), launchpad.notes.begin() + 8),
                testing::ElementsAre(81, 82, 83, 84, 85, 86, 87, 88));
    EXPECT_THAT(std::vector<std::int64_t>(launchpad.notes.end() - 8, launchpad.notes.end()),
                testing::ElementsAre(11, 12, 13, 14, 15, 16, 17, 18));
    for (const auto& mapping : mappings)
    {
        EXPECT_TRUE(mapping.supports_led_feedback);
        EXPECT_EQ(mapping.midi_channel, 1);
        EXPECT_EQ(mapping.notes.size(), 64u);
    }
}

} // namespace
} // namespace ferrow::sampler
