// The pieces of section detection on bars described by hand: the bars a grid gives, where the
// split over bars puts its boundaries, and how sections are grouped and named.
#include "analysis/bar_features.hpp"
#include "analysis/section_labels.hpp"
#include "analysis/section_segmentation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace ferrow::sections
{
namespace
{

// One bar per letter: bars of the same letter are alike, different letters share nothing. Upper
// case letters are loud bars with all stems playing, louder further on in the alphabet; lower
// case ones are quiet, with one stem.
BarFeatures bars_spelled(const std::string& letters)
{
    BarFeatures features;
    features.bars = letters.size();
    FeatureBlock block{dsp::FrameMatrix(letters.size(), 26), 1.0, "harmony"};
    for (std::size_t bar = 0; bar < letters.size(); ++bar)
    {
        const char letter = letters[bar];
        const bool loud = letter >= 'A' && letter <= 'Z';
        block.rows.frame(bar)[static_cast<std::size_t>(loud ? letter - 'A' : letter - 'a')] = 1.0f;
        features.loudness_db.push_back(loud ? -12.0 + (letter - 'A') : -24.0);
        features.stems_playing.push_back(loud ? 3.0 : 1.0);
        features.highest_pitch.push_back(0.0);
    }
    features.blocks.push_back(std::move(block));
    return features;
}

// Bars whose chords and whose parts playing are spelled apart, one letter per bar each: the parts
// weigh twice the chords, as stems do beside the harmony.
BarFeatures chords_over_parts(const std::string& chords, const std::string& parts)
{
    BarFeatures features = bars_spelled(chords);
    FeatureBlock playing = bars_spelled(parts).blocks.front();
    playing.weight = 2.0;
    playing.kind = "stems";
    features.blocks.push_back(std::move(playing));
    return features;
}

std::vector<std::size_t> starts_of(const BarFeatures& features, const SegmentationRules& rules = {})
{
    std::vector<std::size_t> bars;
    for (const SectionStart& start : section_starts(features, rules))
        bars.push_back(start.bar);
    return bars;
}

TEST(BarSpans, FollowTheGridAndStopAtTheEnd)
{
    struct Case
    {
        std::string name;
        std::vector<double> grid;
        double duration;
        std::vector<std::pair<double, double>> bars;
    };
    const std::vector<Case> cases = {
        {"the last bar as long as the one before", {0.0, 2.0, 4.0}, 10.0, {{0, 2}, {2, 4}, {4, 6}}},
        {"cut at the end", {0.0, 2.0, 4.0}, 5.6, {{0, 2}, {2, 4}, {4, 5.6}}},
        {"a tail shorter than three quarters of a bar is no bar", {0.0, 2.0, 4.0}, 5.0, {{0, 2}, {2, 4}}},
        {"lines at or past the end dropped", {0.0, 2.0, 4.0, 6.0}, 4.0, {{0, 2}, {2, 4}}},
        {"one line: one bar to the end", {1.5}, 3.0, {{1.5, 3.0}}},
        {"no lines", {}, 3.0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> bars;
        for (const BarSpan& bar : bars_of(c.grid, c.duration))
            bars.emplace_back(bar.start, bar.end);
        EXPECT_EQ(bars, c.bars);
    }
}

// Bar loudness worked out while a stem streams past must equal the one of the whole signal bit for
// bit, whatever the block sizes, for bars reaching past the end of the signal (a partial last bar
// and one wholly past it) and for a bar too short to hold a sample.
TEST(BarLoudness, StreamedEqualsTheWholeSignalWhateverTheBlocks)
{
    constexpr double rate = 1000.0;
    // Each bar steps its own level, so that a sample counted in the wrong bar shows.
    std::vector<float> signal(5300);
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        signal[i] = static_cast<float>((0.1 + 0.1 * static_cast<double>(i / 1000)) *
                                       std::sin(0.37 * static_cast<double>(i)));
    }
    const std::vector<BarSpan> bars{{0.0, 1.0},    {1.0, 2.0005}, {2.0005, 2.0008},
                                    {2.0008, 4.0}, {4.0, 5.5},    {5.5, 7.0}};
    std::vector<double> whole;
    for (const BarSpan& bar : bars)
    {
        const auto first = std::min(signal.size(), static_cast<std::size_t>(bar.start * rate));
        const auto end = std::min(signal.size(), static_cast<std::size_t>(bar.end * rate));
        double squares = 0.0;
        for (std::size_t i = first; i < end; ++i)
        {
            squares += static_cast<double>(signal[i]) * static_cast<double>(signal[i]);
        }
        whole.push_back(end > first ? std::sqrt(squares / static_cast<double>(end - first)) : 0.0);
    }
    EXPECT_EQ(whole[2], 0.0);     // 2.0005 s to 2.0008 s holds no sample at 1 kHz
    EXPECT_EQ(whole.back(), 0.0); // past the signal's end
    EXPECT_GT(whole[4], whole[3]);

    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{999}, std::size_t{1000},
                                    std::size_t{4096}, signal.size()})
    {
        SCOPED_TRACE(testing::Message() << "blocks of " << block);
        StreamedBarRms streamed(bars, rate);
        const std::span<const float> all(signal);
        for (std::size_t first = 0; first < all.size(); first += block)
        {
            streamed.add(all.subspan(first, std::min(block, all.size() - first)));
        }
        EXPECT_EQ(streamed.rms(), whole);
    }
    EXPECT_EQ(bar_rms(signal, bars, rate), whole);
    EXPECT_EQ(StreamedBarRms(bars, rate).rms(),
              std::vector<double>(bars.size(), 0.0)); // nothing streamed yet
}

TEST(SectionSplit, BoundariesFallWhereTheBarsChangeWithinTheLengthRules)
{
    struct Case
    {
        std::string name;
        std::string bars;
        std::vector<std::size_t> starts;
    };
    const std::vector<Case> cases = {
        {"two halves", "AAAABBBB", {0, 4}},
        {"a 2-bar intro and outro", "aaBBBBBBBBcc", {0, 2, 10}},
        {"a 1-bar intro takes a second bar, the shortest a section can be", "aBBBBBBB", {0, 2}},
        {"a 2-bar break inside the song takes two bars before it", "AAAAAAAAbbCCCCCCCC", {0, 6, 10}},
        {"fewer than 4 bars", "ABC", {0}},
        {"no short intro without a whole section after it", "aaBB", {0}},
        {"a short outro after a whole section", "AAAAbb", {0, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(starts_of(bars_spelled(c.bars)), c.starts);
    }
}

TEST(SectionSplit, ChordsCyclingInsideASectionDoNotSplitIt)
{
    EXPECT_EQ(starts_of(chords_over_parts("ABCDABCDABCDABCD", "xxxxxxxxyyyyyyyy")),
              (std::vector<std::size_t>{0, 8}));
    EXPECT_EQ(starts_of(chords_over_parts("ABABABABCDCDCDCDCDCD", "xxxxxxxxxxxxxxxxxxxx")),
              (std::vector<std::size_t>{0, 8}));
}

TEST(SectionSplit, AStretchLongerThanTheLongestSectionIsCutIntoFewPieces)
{
    const auto starts = starts_of(bars_spelled(std::string(300, 'A')));
    ASSERT_EQ(starts.size(), 3u);
    for (std::size_t i = 0; i < starts.size(); ++i)
    {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : 300;
        EXPECT_LE(end - starts[i], 128u);
    }
}

TEST(SectionSplit, ConfidenceGrowsWithTheChange)
{
    auto features = bars_spelled("AAAAAAAABBBBBBBB");
    const auto clear = section_starts(features);
    ASSERT_EQ(clear.size(), 2u);
    EXPECT_EQ(clear[0].confidence, 0.5);
    // The same change, but the second half only partly unlike the first.
    for (std::size_t bar = 8; bar < 16; ++bar)
        features.blocks[0].rows.frame(bar)[0] = 0.8f;
    const auto faint = section_starts(features);
    ASSERT_EQ(faint.size(), 2u);
    EXPECT_LT(faint[1].confidence, clear[1].confidence);
    EXPECT_GT(faint[1].confidence, 0.0);
}

std::vector<BarRun> runs_of(const std::vector<std::size_t>& lengths)
{
    std::vector<BarRun> runs;
    std::size_t bar = 0;
    for (const std::size_t length : lengths)
    {
        runs.push_back({bar, bar + length});
        bar += length;
    }
    return runs;
}

TEST(SectionNames, FollowWhatRepeats)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> sections; // the bars of each section, spelled
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"pop form",
         {"aaaa", "BBBB", "CCCC", "BBBB", "CCCC", "DDDD", "CCCC", "ee"},
         {"intro", "verse", "chorus", "verse", "chorus", "bridge", "chorus", "outro"}},
        {"pre-choruses before each chorus",
         {"aaaa", "BBBB", "dddd", "CCCC", "BBBB", "dddd", "CCCC"},
         {"intro", "verse", "pre_chorus", "chorus", "verse", "pre_chorus", "chorus"}},
        {"a loud first section is no intro",
         {"CCCC", "BBBB", "CCCC", "BBBB"},
         {"chorus", "verse", "chorus", "verse"}},
        {"nothing repeats: the loudest is the chorus",
         {"aaaa", "BBBB", "cccc"},
         {"intro", "chorus", "outro"}},
        {"one section", {"AAAA"}, {"verse"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string letters;
        std::vector<std::size_t> lengths;
        for (const auto& section : c.sections)
        {
            letters += section;
            lengths.push_back(section.size());
        }
        EXPECT_EQ(label_sections(bars_spelled(letters), runs_of(lengths)), c.labels);
    }
}

TEST(SectionNames, AlikeSectionsShareAGroupWhateverTheirLength)
{
    const auto features = bars_spelled("AAAABBBBBBBBAAAAAAAABBBB");
    EXPECT_EQ(group_sections(features, runs_of({4, 8, 8, 4})), (std::vector<std::size_t>{0, 1, 0, 1}));
}

} // namespace
} // namespace ferrow::sections
