/*
 * Checks the labels, priorities and role names derived from stem types, section labels and clip
 * kinds. The functions are called with plain values and need no audio, files or set-up.
 */
#include "export/sampler/clip_naming.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClipKind;
using models::StemType;

TEST(ClipNaming, StemLabelsAndPriorities)
{
    // Label and priority are independent: strings have a label of their own, yet share priority 98
    // with organ and other, which both fall back to "Clip".
    const std::tuple<StemType, std::string_view, int> cases[] = {
        {StemType::DRUMS, "Drum", 0},
        {StemType::PERCUSSION, "Perc", 2},
        {StemType::BACKING_VOCALS, "Backing Vocal", 10},
        {StemType::SAMPLE, "Sample", 12},
        {StemType::STRINGS, "Strings", 98},
        {StemType::ORGAN, "Clip", 98},
        {StemType::FULL_MIX, "Song", 99},
        {StemType::OTHER, "Clip", 98},
    };
    for (const auto& [stem_type, label, priority] : cases)
    {
        EXPECT_EQ(stem_label(stem_type), label);
        EXPECT_EQ(stem_priority(stem_type), priority) << label;
    }
}

TEST(ClipNaming, SectionPrioritiesAndDisplayForms)
{
    EXPECT_EQ(section_priority("intro"), 0);
    EXPECT_EQ(section_priority("pre-chorus"), 2);
    EXPECT_EQ(section_priority("drop"), 3);
    EXPECT_EQ(section_priority("outro"), 6);
    EXPECT_EQ(section_priority("full_song"), 99);
    // Labels without a rank of their own get 50, which places them between the outro at 6 and the
    // full song at 99.
    EXPECT_EQ(section_priority("one_shots"), 50);
    EXPECT_EQ(section_priority("Chorus"), 50) << "labels are compared as written";

    EXPECT_EQ(display_section(""), "Full Song");
    EXPECT_EQ(display_section("pre_chorus"), "Pre Chorus");
    EXPECT_EQ(display_section("one_shot"), "One Shot");
    // Outer spaces are trimmed, a run of separators becomes one space, and each word is lowercased
    // after its first letter.
    EXPECT_EQ(display_section("  big--DROP  "), "Big Drop");
    EXPECT_EQ(display_section("full_song"), "Full Song");
}

TEST(ClipNaming, RoleNamesByKind)
{
    EXPECT_EQ(role_name("chorus", StemType::DRUMS, SamplerClipKind::LOOP, 8.0, 1), "Chorus Drum 8-Beat Loop");
    // Whole lengths are printed without decimals, while 2.5 keeps its fraction.
    EXPECT_EQ(role_name("verse", StemType::BASS, SamplerClipKind::LOOP, 2.5, 1), "Verse Bass 2.5-Beat Loop");
    EXPECT_EQ(role_name("outro", StemType::FX, SamplerClipKind::TRANSITION, 4.0, 1), "Outro FX Transition");
    EXPECT_EQ(role_name("bridge", StemType::ORGAN, SamplerClipKind::FILL, 2.0, 1), "Bridge Clip Fill");
    // One-shot names leave out the section and end in the number, padded to two digits; longer
    // numbers such as 123 are kept whole.
    EXPECT_EQ(role_name("one_shot", StemType::DRUMS, SamplerClipKind::ONE_SHOT, 0.5, 3), "Drum One-Shot 03");
    EXPECT_EQ(role_name("one_shot", StemType::VOCALS, SamplerClipKind::ONE_SHOT, 0.5, 123),
              "Vocal One-Shot 123");
}

} // namespace
} // namespace ferrow::sampler
