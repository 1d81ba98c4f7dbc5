#include "export/sampler/clip_candidates.hpp"
#include "export/sampler/clip_detection.hpp"
#include "export/sampler/one_shots.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClipKind;
using models::Section;
using models::StemType;

// A mono stem in memory with its features; not movable, since the features view the samples.
struct Stem
{
    Stem(std::vector<float> stem_samples, int stem_rate)
        : samples(std::move(stem_samples)), rate(stem_rate), features(samples, rate), level(rms(samples))
    {
    }
    // Deleting the copy constructor also keeps the compiler from generating a move constructor.
    Stem(const Stem&) = delete;

    // Bars of four beats from the stem's start unless the song's own bar lines are given.
    StemContext context(StemType stem_type, double bpm, std::span<const double> bar_times = {}) const
    {
        if (bar_times.empty())
        {
            bars = bar_lines_from_start(features.duration(), 60.0 / bpm, 4);
            bar_times = bars;
        }
        return {features, "stem.wav", stem_type, 60.0 / bpm, level, bar_times, 4};
    }

    std::vector<float> samples;
    int rate;
    StemFeatures features;
    double level;
    mutable std::vector<double> bars;
};

// Fields not named here keep their defaults, so two sections built by this helper compare equal
// when label and times match.
Section section(double start, double end, std::string label = "full_song")
{
    return {.label = std::move(label), .start_time = start, .end_time = end};
}

// Groups start beats by loop length, keeping the order in which the clips came. A comparison with
// the result therefore checks the order of starts within a length too.
std::map<double, std::vector<double>> loop_starts(const std::vector<DetectedClip>& clips)
{
    std::map<double, std::vector<double>> starts;
    for (const auto& clip : clips)
    {
        EXPECT_EQ(clip.kind, SamplerClipKind::LOOP);
        starts[clip.length_beats].push_back(clip.start_beat);
    }
    return starts;
}

TEST(LoopCandidates, WholeBarsFromTheBarLinesOfTheSection)
{
    const Stem drums(test_signals::clicks(10.0, 22050, 120.0), 22050);
    // The song's beat 1 lies 0.3 s into the stem: bars are 2 s long from there.
    const std::vector<double> late_bars = {0.3, 2.3, 4.3, 6.3, 8.3};
    struct Case
    {
        const char* name;
        Section section;
        std::vector<double> bar_times; // none: bars from the stem's start
        std::map<double, std::vector<double>> starts;
    };
    const Case cases[] = {
        {"ten-second song", section(0.0, 10.0), {}, {{16.0, {0}}, {8.0, {0, 8}}, {4.0, {0, 4, 8, 12, 16}}}},
        {"a section end between bar lines snaps to the nearest",
         section(0.0, 6.9),
         {},
         {{8.0, {0}}, {4.0, {0, 4, 8}}}},
        {"a section start between bar lines too", section(1.3, 4.9), {}, {{4.0, {4}}}},
        {"shorter than half a bar", section(0.0, 0.9), {}, {}},
        {"loops start on the song's bar lines",
         section(0.0, 10.0),
         late_bars,
         {{16.0, {0.6}}, {8.0, {0.6, 8.6}}, {4.0, {0.6, 4.6, 8.6, 12.6}}}},
        // the stem ends 0.3 s into the song's last bar: no loop may be shorter than its bars
        {"no loop runs past the stem's end",
         section(0.0, 10.0),
         {0.3, 2.3, 4.3, 6.3, 8.3, 10.0},
         {{16.0, {0.6}}, {8.0, {0.6, 8.6}}, {4.0, {0.6, 4.6, 8.6, 12.6}}}},
    };
    for (const auto& test : cases)
    {
        const auto clips =
            loop_candidates(drums.context(StemType::DRUMS, 120.0, test.bar_times), test.section);
        EXPECT_EQ(loop_starts(clips), test.starts) << test.name;
        for (const auto& clip : clips)
        {
            EXPECT_EQ(clip.section_label, "full_song");
            EXPECT_EQ(clip.source_path, "stem.wav");
            EXPECT_DOUBLE_EQ(clip.end_time - clip.start_time, clip.length_beats * 0.5) << test.name;
            EXPECT_GT(clip.confidence, 0.25);
            EXPECT_LE(clip.confidence, 1.0);
            EXPECT_EQ(clip.signature.size(), 38u);
        }
    }
    const auto longest = loop_candidates(drums.context(StemType::DRUMS, 120.0), section(0.0, 10.0, "verse"));
    EXPECT_EQ(longest.front().role, "Verse Drum 16-Beat Loop");
    EXPECT_EQ(longest.back().role, "Verse Drum 4-Beat Loop");
}

TEST(LoopCandidates, MostlySilentStretchesAreSkipped)
{
    auto samples = test_signals::clicks(3.0, 22050, 120.0);
    samples.resize(samples.size() * 8 / 3, 0.0f); // three seconds of clicks, five of silence
    const Stem stem(std::move(samples), 22050);
    const auto starts = loop_starts(loop_candidates(stem.context(StemType::DRUMS, 120.0), section(0.0, 8.0)));
    EXPECT_FALSE(starts.contains(16.0)) << "five of its eight seconds are silent";
    EXPECT_EQ(starts.at(8.0), std::vector<double>{0});
    EXPECT_EQ(starts.at(4.0), (std::vector<double>{0, 4})) << "the bar from 2 s is half sound";
}

// The clip cut from round(start × rate) to round(end × rate) is the loop's length at the package
// tempo within one sample, so it repeats seamlessly on the launch grid.
TEST(LoopCandidates, LoopsAreExactlyTheirBeatsAtAnUnevenTempo)
{
    constexpr int rate = 44100;
    constexpr double bpm = 127.96;
    const double beat = 60.0 / bpm;
    const Stem stem(test_signals::clicks(10.0, rate, bpm), rate);
    std::vector<DetectedClip> clips = loop_candidates(stem.context(StemType::DRUMS, bpm), section(0.0, 10.0));
    const auto detected =
        detect_clips(stem.samples, rate, "stem.wav", StemType::DRUMS, {section(0.0, 10.0)}, bpm);
    clips.insert(clips.end(), detected.begin(), detected.end());
    std::erase_if(clips, [](const DetectedClip& clip) { return clip.kind != SamplerClipKind::LOOP; });
    ASSERT_GT(clips.size(), 8u);
    for (const auto& clip : clips)
    {
        EXPECT_EQ(clip.start_time, clip.start_beat * beat);
        EXPECT_EQ(clip.end_time, (clip.start_beat + clip.length_beats) * beat);
        const double cut = std::nearbyint(clip.end_time * rate) - std::nearbyint(clip.start_time * rate);
        EXPECT_NEAR(cut, clip.length_beats * beat * rate, 1.0) << clip.role << " at beat " << clip.start_beat;
    }
}

TEST(FillCandidates, KindsAndMovementByStemType)
{
    constexpr int rate = 22050;
    const Stem tone(test_signals::sine(8.0, rate, 220.0, 0.05f), rate); // flux below 0.04
    const Stem drums(test_signals::clicks(8.0, rate, 120.0), rate);
    using enum SamplerClipKind;
    struct Case
    {
        const char* name;
        const Stem& stem;
        StemType stem_type;
        Section section;
        std::vector<SamplerClipKind> kinds;
    };
    const Case cases[] = {
        {"steady bass has no movement", tone, StemType::BASS, section(0.0, 7.9, "verse"), {}},
        {"moving bass", drums, StemType::BASS, section(0.0, 7.9, "verse"), {FILL, FILL, FILL}},
        {"drums need no movement", tone, StemType::DRUMS, section(0.0, 7.9, "verse"), {FILL, FILL, FILL}},
        {"fx stems make transitions",
         tone,
         StemType::FX,
         section(0.0, 7.9, "verse"),
         {TRANSITION, TRANSITION, TRANSITION}},
        {"shorter than half a bar", drums, StemType::DRUMS, section(0.0, 0.99, "verse"), {}},
    };
    for (const auto& test : cases)
    {
        const auto clips = fill_candidates(test.stem.context(test.stem_type, 120.0), test.section);
        std::vector<SamplerClipKind> kinds;
        for (const auto& clip : clips)
            kinds.push_back(clip.kind);
        EXPECT_EQ(kinds, test.kinds) << test.name;
    }
}

TEST(FillCandidates, EndOnTheSectionsClosingBarLineAndStartOnABeat)
{
    constexpr int rate = 22050;
    const Stem drums(test_signals::clicks(10.0, rate, 120.0), rate);
    // beat 1 at 0.3 s; the verse ends at 7.9 s, nearest to the bar line at 8.3 s
    const std::vector<double> bars = {0.3, 2.3, 4.3, 6.3, 8.3};
    const auto fills =
        fill_candidates(drums.context(StemType::DRUMS, 120.0, bars), section(0.0, 7.9, "verse"));
    ASSERT_EQ(fills.size(), 3u);
    const double lengths[] = {4.0, 2.0, 1.0};
    for (std::size_t i = 0; i < fills.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(fills[i].end_time, 8.3);
        EXPECT_DOUBLE_EQ(fills[i].length_beats, lengths[i]);
        EXPECT_DOUBLE_EQ(fills[i].start_time, 8.3 - lengths[i] * 0.5);
        EXPECT_DOUBLE_EQ(fills[i].start_beat, fills[i].start_time / 0.5);
        EXPECT_EQ(fills[i].role, "Verse Drum Fill");
    }
    const SampleRange range = drums.features.slice(6.3, 8.3);
    const double expected = std::min(1.0, 0.45 + spectral_flux(drums.features.samples(range)) +
                                              drums.features.rms(range) / drums.level * 0.25);
    EXPECT_NEAR(fills[0].confidence, expected, 1e-12);
}

TEST(OfferOneShots, PercussiveAndVocalStems)
{
    const std::pair<StemType, bool> offers[] = {
        {StemType::DRUMS, true},          {StemType::PERCUSSION, true}, {StemType::VOCALS, true},
        {StemType::BACKING_VOCALS, true}, {StemType::FX, true},         {StemType::SAMPLE, true},
        {StemType::BASS, false},          {StemType::SYNTH, false},     {StemType::FULL_MIX, false},
    };
    for (const auto& [stem_type, offered] : offers)
        EXPECT_EQ(offers_one_shots(stem_type), offered) << static_cast<int>(stem_type);
}

TEST(SectionsWithinDuration, ClampedDroppedOrWholeStem)
{
    // In a 10 s stem the intro is clamped to start at 0 and the outro to end at 10. The 0.2 s blip
    // is dropped as too short and the late section because it starts past the end.
    const std::vector<Section> sections = {section(-1.0, 2.0, "intro"), section(2.0, 2.2, "blip"),
                                           section(8.0, 20.0, "outro"), section(12.0, 14.0, "late")};
    const std::vector<Section> expected = {section(0.0, 2.0, "intro"), section(8.0, 10.0, "outro")};
    EXPECT_EQ(sections_within_duration(sections, 10.0), expected);
    // When no section survives, one section over the whole stem takes their place.
    EXPECT_EQ(sections_within_duration({section(12.0, 14.0, "late")}, 10.0),
              std::vector<Section>{section(0.0, 10.0, "full_song")});
}

TEST(DetectClips, SilenceAndEmptyStemsGiveNothing)
{
    std::uint32_t state = 3;
    std::vector<float> hiss(22050 * 4);
    // The samples are not zero, so silence has to be judged by level and not by looking for exact
    // zeros.
    for (float& sample : hiss)
        sample = 1e-5f * test_signals::noise(state); // RMS about 5.8e-06
    EXPECT_TRUE(detect_clips(hiss, 22050, "hiss.wav", StemType::DRUMS, {section(0.0, 4.0)}, 120.0).empty());
    EXPECT_TRUE(detect_clips({}, 22050, "empty.wav", StemType::DRUMS, {section(0.0, 4.0)}, 120.0).empty());
}

TEST(DetectClips, ThinnedDistinctCandidatesThatAllCutIntoClips)
{
    constexpr int rate = 22050;
    // One bar of clicks repeated exactly: every loop of a length has the same audio.
    const auto bar = test_signals::clicks(2.0, rate, 120.0);
    std::vector<float> samples;
    for (int i = 0; i < 10; ++i)
        samples.insert(samples.end(), bar.begin(), bar.end());
    const std::vector<Section> sections = {section(0.0, 8.0, "verse"), section(8.0, 20.0, "chorus")};

    struct Case
    {
        StemType stem_type;
        bool one_shots;
    };
    for (const auto& [stem_type, one_shots] : {Case{StemType::DRUMS, true}, Case{StemType::BASS, false}})
    {
        const auto clips = detect_clips(samples, rate, "loop.wav", stem_type, sections, 120.0);
        ASSERT_FALSE(clips.empty());
        EXPECT_LE(clips.size(), clips_per_stem + max_drum_one_shots);
        EXPECT_TRUE(std::is_sorted(clips.begin(), clips.end(), clip_sort_less));
        std::map<std::pair<SamplerClipKind, double>, int> loops;
        int shots = 0;
        for (const auto& clip : clips)
        {
            EXPECT_LT(std::nearbyint(clip.start_time * rate), static_cast<double>(samples.size()))
                << clip.role;
            ASSERT_EQ(clip.waveform.size(), 48u);
            EXPECT_DOUBLE_EQ(*std::max_element(clip.waveform.begin(), clip.waveform.end()), 1.0);
            if (clip.kind == SamplerClipKind::LOOP)
                ++loops[{clip.kind, clip.length_beats}];
            shots += clip.kind == SamplerClipKind::ONE_SHOT ? 1 : 0;
        }
        for (const auto& [key, count] : loops)
            EXPECT_EQ(count, 1) << key.second << "-beat loops of identical audio are one candidate";
        EXPECT_EQ(shots > 0, one_shots);
        EXPECT_LE(shots, static_cast<int>(max_drum_one_shots));
    }
}

} // namespace
} // namespace ferrow::sampler
