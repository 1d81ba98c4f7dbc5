/*
 * Tests note names, key detection and snapping a pitch to a scale. Detection weighs scales by how
 * long their tones sound, and the melodies here use one-second notes, so counting notes is enough
 * to check a result. The key it finds is what snapping works with, and both settle ties towards
 * the lower side.
 */
#include "midi_features/key_detection.hpp"
#include "support/midi_song_fixture.hpp"

#include <gtest/gtest.h>

namespace ferrow::features
{
namespace
{

using midi::test::instrument;
using midi::test::song;

// The name must be one of those in scales, because the search result is dereferenced without a
// check.
const Scale& scale_named(std::string_view name)
{
    return *std::find_if(scales.begin(), scales.end(), [&](const Scale& s) { return s.name == name; });
}

// One second-long note per pitch, one after another, with optional extra weight per note.
midi::MidiFile melody(const std::vector<int>& pitches, bool is_drum = false)
{
    std::vector<midi::Note> notes;
    for (std::size_t i = 0; i < pitches.size(); ++i)
        notes.push_back({pitches[i], 90, static_cast<double>(i), static_cast<double>(i) + 1.0});
    return song({instrument("", notes, is_drum)});
}

TEST(NoteName, NamesPitchClassAndOctave)
{
    // The octave is the pitch divided by 12, rounded down, minus 1: 60 gives 4, and -1 gives -2.
    // Pitches outside 0 to 127 are named too, which messages about unreachable scale tones need.
    const std::vector<std::pair<int, std::string>> cases{{60, "C4"},  {61, "C#4"}, {0, "C-1"},  {21, "A0"},
                                                         {127, "G9"}, {-1, "B-2"}, {128, "G#9"}};
    for (const auto& [pitch, name] : cases)
        EXPECT_EQ(note_name(pitch), name);
}

TEST(DetectKey, FindsTheScaleHoldingMostOfTheSoundingTime)
{
    struct Case
    {
        std::vector<int> pitches;
        std::string key;
    };
    const std::vector<Case> cases{
        {{60, 62, 64, 65, 66, 67, 69, 71, 72}, "C major"},  // one F# among C major
        {{69, 71, 72, 74, 76, 77, 80}, "A harmonic_minor"}, // the G# decides
        {{69, 71, 73, 74, 76, 78, 80}, "F# minor"},         // A major's tones: the lower root wins
        {{62, 64, 66, 67, 69, 71, 73, 74, 74, 74}, "D major"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_detect_key(melody(c.pitches)).text(), c.key);
}

TEST(DetectKey, IgnoresDrumsAndFallsBackToCMajor)
{
    // Drum notes carry no weight, so nothing sounds and the confidence is 0.
    const Key empty = _detect_key(melody({61, 63, 66}, true));
    EXPECT_EQ(empty.text(), "C major");
    EXPECT_DOUBLE_EQ(empty.confidence, 0.0);
    EXPECT_EQ(_detect_key(song({})).text(), "C major");
}

TEST(DetectKey, RatesConfidenceAgainstEightyFivePercent)
{
    // A full share of 1.0 divided by 0.85 exceeds 1 and is capped. In the next melody seven of ten
    // notes fit C major, which gives 0.7 / 0.85.
    EXPECT_DOUBLE_EQ(_detect_key(melody({60, 62, 64})).confidence, 1.0);
    const Key key = _detect_key(melody({60, 62, 64, 65, 67, 69, 71, 61, 63, 66}));
    EXPECT_NEAR(key.confidence, 0.7 / 0.85, 1e-12);
}

TEST(SnapToScale, PrefersTheLowerOfTwoEquallyNearScaleTones)
{
    const Key c_major{0, scale_named("major")};
    const Key a_harmonic{9, scale_named("harmonic_minor")};
    const Key d_major{2, scale_named("major")};
    struct Case
    {
        Key key;
        int pitch;
        int snapped;
    };
    // F#, 66, is one step from both F and G and goes down to 65. The result is not limited to the
    // MIDI range: 0 in D major gives -1 and 127 in A harmonic minor gives 128, so callers have to
    // check it.
    const std::vector<Case> cases{
        {c_major, 60, 60},    {c_major, 66, 65},    {c_major, 61, 60}, {a_harmonic, 67, 68}, // G up to G#
        {a_harmonic, 70, 69}, {a_harmonic, 66, 65}, {d_major, 0, -1},  {a_harmonic, 127, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_snap_to_scale(c.pitch, c.key), c.snapped) << c.key.text() << " " << c.pitch;
}

} // namespace
} // namespace ferrow::features
