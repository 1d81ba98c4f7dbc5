#include "export/sampler/clip_selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClipKind;
using models::StemType;

// The parameters run from the ones tests vary most to the ones they rarely touch. With the
// defaults, two calls with the same stem type describe the same sound, kind and length, and so
// count as duplicates unless a test changes one of these.
DetectedClip clip(StemType stem_type, double confidence, std::vector<float> signature = {1.0f, 0.0f},
                  SamplerClipKind kind = SamplerClipKind::LOOP, double length_beats = 8.0,
                  std::string section = "verse", double start_beat = 0.0)
{
    DetectedClip c;
    c.stem_type = stem_type;
    c.kind = kind;
    c.section_label = std::move(section);
    c.start_beat = start_beat;
    c.length_beats = length_beats;
    c.confidence = confidence;
    c.signature = std::move(signature);
    return c;
}

TEST(ClipSelection, SortKeyComparesSectionStemKindStartThenConfidence)
{
    // In most rows the fields that rank lower favour the clip expected to come later, so the row
    // passes just when the named key outranks them. In the first, an intro fill at beat 40 with
    // confidence 0.1 still beats a verse drum loop at beat 0 with 0.9.
    const struct
    {
        const char* name;
        DetectedClip earlier;
        DetectedClip later;
    } cases[] = {
        {"section priority", clip(StemType::FX, 0.1, {}, SamplerClipKind::FILL, 2, "intro", 40),
         clip(StemType::DRUMS, 0.9, {}, SamplerClipKind::LOOP, 8, "verse", 0)},
        {"unknown sections between listed ones and full_song",
         clip(StemType::DRUMS, 0.5, {}, SamplerClipKind::LOOP, 8, "hook"),
         clip(StemType::DRUMS, 0.5, {}, SamplerClipKind::LOOP, 8, "full_song")},
        {"stem priority", clip(StemType::BASS, 0.1, {}, SamplerClipKind::FILL, 2, "chorus", 40),
         clip(StemType::PERCUSSION, 0.9, {}, SamplerClipKind::LOOP, 8, "chorus", 0)},
        {"loops before other kinds", clip(StemType::BASS, 0.1, {}, SamplerClipKind::LOOP, 2, "chorus", 40),
         clip(StemType::BASS, 0.9, {}, SamplerClipKind::FILL, 8, "chorus", 0)},
        {"earlier start", clip(StemType::BASS, 0.1, {}, SamplerClipKind::LOOP, 2, "chorus", 3.5),
         clip(StemType::BASS, 0.9, {}, SamplerClipKind::LOOP, 8, "chorus", 4)},
        {"then higher confidence", clip(StemType::BASS, 0.9, {}, SamplerClipKind::LOOP, 2, "chorus", 4),
         clip(StemType::BASS, 0.8, {}, SamplerClipKind::LOOP, 8, "chorus", 4)},
    };
    for (const auto& test : cases)
    {
        EXPECT_TRUE(clip_sort_less(test.earlier, test.later)) << test.name;
        // Checking the reverse as well proves a strict order, which std::sort and std::is_sorted
        // require of their comparator; one that answered true both ways would pass the line above.
        EXPECT_FALSE(clip_sort_less(test.later, test.earlier)) << test.name;
    }
}

TEST(ClipSelection, DuplicatesNeedStemKindLengthAndSimilarSound)
{
    const DetectedClip kept = clip(StemType::DRUMS, 0.8, {1.0f, 0.0f, 0.0f});
    // Signatures here have unit length, so their dot product with the kept clip's {1, 0, 0} is
    // simply their first number: {0.97, 0.2431} gives 0.97 and {0.96, 0.28} gives 0.96. The limit
    // for similar sound thus lies above 0.96 and at or below 0.97. For length, 8.25 against 8 is
    // exactly 0.25 and still a duplicate, so that bound is inclusive.
    const struct
    {
        const char* name;
        DetectedClip other;
        bool duplicate;
    } cases[] = {
        {"identical audio, same stem", clip(StemType::DRUMS, 0.5, {1.0f, 0.0f, 0.0f}), true},
        {"identical audio, another stem", clip(StemType::PERCUSSION, 0.5, {1.0f, 0.0f, 0.0f}), false},
        {"another kind", clip(StemType::DRUMS, 0.5, {1.0f, 0.0f, 0.0f}, SamplerClipKind::FILL), false},
        {"length within 0.25 beats",
         clip(StemType::DRUMS, 0.5, {1.0f, 0.0f, 0.0f}, SamplerClipKind::LOOP, 8.25), true},
        {"length 0.3 beats off", clip(StemType::DRUMS, 0.5, {1.0f, 0.0f, 0.0f}, SamplerClipKind::LOOP, 8.3),
         false},
        {"similarity 0.97", clip(StemType::DRUMS, 0.5, {0.97f, 0.2431f}), true},
        {"similarity 0.96", clip(StemType::DRUMS, 0.5, {0.96f, 0.28f}), false},
    };
    for (const auto& test : cases)
    {
        // The less confident clip goes in first, so the kept one can't survive merely by being
        // first in the input.
        const auto result = dedupe_clips({test.other, kept});
        ASSERT_FALSE(result.empty());
        EXPECT_EQ(result.size(), test.duplicate ? 1u : 2u) << test.name;
        EXPECT_TRUE(
            std::any_of(result.begin(), result.end(), [&](const DetectedClip& c) { return c == kept; }))
            << test.name << ": the more confident one stays";
    }
}

TEST(ClipSelection, DedupeReturnsTheSortOrderAndKeepsTheFirstOfEqualConfidences)
{
    // Both drum clips match in sound, length and confidence, and second sorts ahead because it
    // starts at beat 0 instead of 8. The result still holds first, so a tie in confidence goes to
    // the clip given earlier, not to the one that sorts earlier. The intro bass clip survives
    // through its other stem type and moves to the front despite its confidence of 0.2.
    DetectedClip first = clip(StemType::DRUMS, 0.7, {1.0f}, SamplerClipKind::LOOP, 8, "chorus", 8);
    DetectedClip second = first;
    second.start_beat = 0;
    const DetectedClip intro = clip(StemType::BASS, 0.2, {1.0f}, SamplerClipKind::LOOP, 8, "intro", 0);
    const auto result = dedupe_clips({first, intro, second});
    EXPECT_EQ(result, (std::vector<DetectedClip>{intro, first}));
}

TEST(ClipSelection, AShorterLoopFromALongerOnesStartStaysOnlyWhenItSoundsDifferent)
{
    const auto loop =
        [](double start_time, double length, std::vector<float> signature, std::string stem = "drums.wav")
    {
        DetectedClip c = clip(StemType::DRUMS, 0.5, std::move(signature), SamplerClipKind::LOOP, length);
        c.start_time = start_time;
        c.source_path = std::move(stem);
        return c;
    };
    const std::vector<DetectedClip> clips = {
        loop(2.0, 16.0, {1.0f, 0.0f}),
        loop(2.0, 4.0, {1.0f, 0.01f}),            // one bar of the same groove: dropped
        loop(2.0, 8.0, {0.0f, 1.0f}),             // two bars that sound different: kept
        loop(4.0, 4.0, {1.0f, 0.0f}),             // another start: kept
        loop(2.0, 4.0, {1.0f, 0.0f}, "bass.wav"), // another stem: kept
    };
    std::vector<double> kept;
    for (const DetectedClip& c : drop_repeated_shorter_loops(clips))
        kept.push_back(c.length_beats + c.start_time / 100.0 + (c.source_path == "bass.wav" ? 0.5 : 0.0));
    EXPECT_EQ(kept, (std::vector<double>{16.02, 8.02, 4.04, 4.52}));
}

TEST(ClipSelection, ThinningTakesStemTypesInTurn)
{
    // 300 candidates of three stem types, each type's confidences falling; percussion runs out first.
    std::vector<DetectedClip> clips;
    const std::pair<StemType, int> groups[] = {
        {StemType::PERCUSSION, 50}, {StemType::DRUMS, 150}, {StemType::BASS, 100}};
    for (const auto& [stem_type, count] : groups)
    {
        for (int i = 0; i < count; ++i)
        {
            // The start beat equals the clip's rank within its stem type, so the start beats that
            // survive show which candidates were picked.
            clips.push_back(clip(stem_type, 1.0 - 0.001 * i, {static_cast<float>(i)}, SamplerClipKind::LOOP,
                                 8, "verse", static_cast<double>(i)));
        }
    }
    const auto thinned = limit_clip_set(clips, 256);
    ASSERT_EQ(thinned.size(), 256u);
    std::map<StemType, std::vector<double>> starts;
    for (const auto& c : thinned)
        starts[c.stem_type].push_back(c.start_beat);
    // 50 rounds of drum, bass, percussion; 50 of drum and bass; then the last 6 from drums.
    EXPECT_EQ(starts[StemType::PERCUSSION].size(), 50u);
    EXPECT_EQ(starts[StemType::BASS].size(), 100u);
    EXPECT_EQ(starts[StemType::DRUMS].size(), 106u);
    // Drums keep ranks 0 to 105, which is 50 + 50 + 6 = 106 clips. Within one section, stem and
    // kind the result is ordered by start, so the last start beat is also the lowest rank taken.
    EXPECT_EQ(starts[StemType::DRUMS].back(), 105.0) << "each type's most confident candidates";
    EXPECT_TRUE(std::is_sorted(thinned.begin(), thinned.end(), clip_sort_less));
}

TEST(ClipSelection, ThinningSkipsATypeInTheRoundAnotherRunsOut)
{
    // One drum clip faces five each of bass and percussion, so the drum group is empty after its
    // first pick and bass slides into position 0.
    std::vector<DetectedClip> clips = {clip(StemType::DRUMS, 0.9)};
    for (int i = 0; i < 5; ++i)
    {
        clips.push_back(clip(StemType::BASS, 0.8));
        clips.push_back(clip(StemType::PERCUSSION, 0.8));
    }
    // Drums run out at once and leave the rotation before the cursor moves to position 1: percussion.
    const auto thinned = limit_clip_set(clips, 2);
    ASSERT_EQ(thinned.size(), 2u);
    EXPECT_EQ(thinned[0].stem_type, StemType::DRUMS);
    // Bass would be second if the rotation kept its place when a group ran out.
    EXPECT_EQ(thinned[1].stem_type, StemType::PERCUSSION);

    // Within the limit the set comes back as it was, unsorted.
    const std::vector<DetectedClip> few = {clip(StemType::BASS, 0.1), clip(StemType::DRUMS, 0.9)};
    EXPECT_EQ(limit_clip_set(few, 2), few);
}

} // namespace
} // namespace ferrow::sampler
