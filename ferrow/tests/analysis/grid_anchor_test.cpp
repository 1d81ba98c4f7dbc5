#include "analysis/grid_anchor.hpp"

#include "fixtures/temp_dir.hpp"

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace ferrow::grid_anchor
{
namespace
{

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Fills only the fields these tests vary. The defaults mean no onsets and no leading silence,
// which keeps the candidates that depend on them out of the result.
models::BPMResult tempo_of(double bpm, std::vector<double> beats, std::vector<double> onsets = {},
                           double leading_silence = 0.0)
{
    models::BPMResult tempo;
    tempo.bpm = bpm;
    tempo.beat_times = std::move(beats);
    tempo.onset_times = std::move(onsets);
    tempo.leading_silence = leading_silence;
    return tempo;
}

// Half a second per beat is 120 BPM, so the beats agree with the tempo passed beside them and four
// of them make a 2 s bar.
std::vector<double> every_half_second_from(double first, std::size_t count)
{
    std::vector<double> beats;
    for (std::size_t i = 0; i < count; ++i)
        beats.push_back(first + 0.5 * static_cast<double>(i));
    return beats;
}

// Renders candidates as text, so one comparison covers their order, times, bars, confidences and
// reasons, and a failure prints them readably. Fixed decimals hide floating-point noise.
Strings described(const models::GridAnchorResult& result)
{
    Strings lines;
    for (const auto& candidate : result.candidates)
        lines.push_back(fmt::format("{:.3f} bar {} conf {:.1f} {}", candidate.time, candidate.bar_estimate,
                                    candidate.confidence, candidate.reason));
    return lines;
}

// After 1.2 s of silence in a waltz at 120 BPM the first beat at 1.3 s snaps to bar 1 of 1.5 s bars
// (bars of four would put it at 2 s).
TEST(GridAnchors, BarsFollowTheSongsMeter)
{
    auto waltz = tempo_of(120.0, every_half_second_from(1.3, 16), {}, 1.2);
    waltz.time_signature = "3/4";

    const auto result = analyze_grid_anchors(waltz);

    EXPECT_THAT(described(result),
                testing::Contains("1.500 bar 1 conf 0.4 Bar-snapped anchor after 1.200s silence"));
    EXPECT_THAT(result.analysis_notes, testing::Contains("BPM: 120.00, bar duration: 1.500s"));
}

TEST(GridAnchors, SteadyBeatsFromTheStartKeepTheFirstBeatAndOfferTheEarlierOnset)
{
    const auto result = analyze_grid_anchors(tempo_of(120.0, every_half_second_from(0.1, 16), {0.0, 0.1}));

    EXPECT_EQ(described(result), (Strings{"0.100 bar 1 conf 0.5 First detected beat (pipeline default)",
                                          "0.000 bar 1 conf 0.3 First onset (may be pickup note or FX)"}));
    ASSERT_TRUE(result.recommended.has_value());
    EXPECT_EQ(*result.recommended, result.candidates.front());
    EXPECT_EQ(result.analysis_notes,
              (Strings{"Recommended anchor at 0.1000s (bar 1)", "BPM: 120.00, bar duration: 2.000s",
                       "Leading silence: 0.000s", "2 candidates evaluated"}));
}

// The intervals 0.3, 0.6, 0.3 and 0.8 s are too uneven for a run, so it begins at 2.0 s. The onset
// at 0.02 s comes after the first beat at 0.0 and is left out.
TEST(GridAnchors, AnIrregularIntroIsPassedForTheFirstSteadyRunAndTheBarAfterTheSilence)
{
    // Loose pickup hits, then steady beats from 2.0 s; the first beat after 4.9 s of silence is at
    // 5.0 s, 2.5 bars, which rounds to bar 2 (ties to even).
    std::vector<double> beats = {0.0, 0.3, 0.9, 1.2};
    for (double beat : every_half_second_from(2.0, 12))
        beats.push_back(beat);

    const auto result = analyze_grid_anchors(tempo_of(120.0, beats, {0.02}, 4.9));

    EXPECT_EQ(described(result),
              (Strings{"2.000 bar 1 conf 0.7 First regular beat cluster (interval std=0.000s)",
                       "0.000 bar 1 conf 0.5 First detected beat (pipeline default)",
                       "4.000 bar 2 conf 0.4 Bar-snapped anchor after 4.900s silence"}));
    EXPECT_EQ(result.analysis_notes.front(), "Recommended anchor at 2.0000s (bar 1)");
}

// 1.2 s of 2.0 s is 0.6 bars, which rounds to 1. Since that time is already taken by the steady
// run, only the run and the first beat remain.
TEST(GridAnchors, ABarAnchorAtAKnownTimeIsNotRepeated)
{
    // The bar after the silence (1.2 s → bar 1 at 2.0 s) is where the steady run starts.
    std::vector<double> beats = {0.0, 0.3, 0.9, 1.2};
    for (double beat : every_half_second_from(2.0, 12))
        beats.push_back(beat);

    const auto result = analyze_grid_anchors(tempo_of(120.0, beats, {}, 1.1));

    EXPECT_EQ(result.candidates.size(), 2u);
    EXPECT_EQ(result.analysis_notes.back(), "2 candidates evaluated");
}

TEST(GridAnchors, FewBeatsOrNoneAndBadTempos)
{
    // The beats from 2.0 s are evenly spaced, but three of them are too few to count as a steady
    // run, so only the default candidate is left.
    EXPECT_THAT(described(analyze_grid_anchors(tempo_of(120.0, {0.0, 0.3, 0.9, 1.2, 2.0, 2.5, 3.0}))),
                testing::ElementsAre(testing::HasSubstr("First detected beat")));

    // An onset alone gives no anchor: without beats the list is empty and a note says why.
    const auto empty = analyze_grid_anchors(tempo_of(120.0, {}, {0.5}));
    EXPECT_TRUE(empty.candidates.empty());
    EXPECT_FALSE(empty.recommended.has_value());
    EXPECT_EQ(empty.analysis_notes, Strings{"No beat times available"});

    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for zero or less would let it through.
    for (double bpm : {0.0, -90.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(analyze_grid_anchors(tempo_of(bpm, {0.0})), std::invalid_argument) << bpm;
}

class ChooseGridAnchor : public testing::Test
{
protected:
    // The source folder is a new temporary one for each test, so a report left by one test cannot
    // satisfy another.
    ChooseGridAnchor() { config_.source_dir = temp_.path(); }

    fixtures::TempDir temp_;
    config::TavrinPrepConfig config_;
};

// Passing true as the last argument is recorded as mode apply, and false as report in the next
// test. The recommendation text and confidence repeat those of the best candidate.
TEST_F(ChooseGridAnchor, WritesItsReportAndRecommendsTheBestCandidate)
{
    const auto [result, invocation] =
        run_choose_grid_anchor(tempo_of(120.0, every_half_second_from(0.1, 16), {0.0}), config_, true);

    EXPECT_EQ(invocation.feature, "choose_grid_anchor");
    EXPECT_EQ(invocation.mode, "apply");
    EXPECT_EQ(invocation.recommendation, "Anchor at 0.1000s (bar 1)");
    EXPECT_EQ(invocation.confidence, 0.5);
    const fs::path report = config_.reports_dir() / "grid_anchor.json";
    ASSERT_EQ(invocation.output_files, std::vector<fs::path>{report});
    const auto json = nlohmann::json::parse(std::ifstream(report));
    EXPECT_EQ(json["candidates"].size(), 2u);
    EXPECT_EQ(json["recommended"]["reason"], "First detected beat (pipeline default)");
    // The four notes are the recommended anchor, the tempo, the leading silence and the number of
    // candidates.
    EXPECT_EQ(json["analysis_notes"].size(), 4u);
}

TEST_F(ChooseGridAnchor, DryRunWritesNothingAndErrorsBecomeTheWarning)
{
    config_.dry_run = true;
    const auto dry = run_choose_grid_anchor(tempo_of(120.0, {0.0, 0.5}), config_, false);
    EXPECT_EQ(dry.second.mode, "report");
    EXPECT_TRUE(dry.second.output_files.empty());
    EXPECT_FALSE(fs::exists(config_.reports_dir()));

    // Dry run is switched off again, so the missing report below is due to the failed analysis and
    // not to the dry run.
    config_.dry_run = false;
    // The tempo of 0 makes the analysis throw, but the runner returns normally with no candidates,
    // no recommendation and the message as its single warning.
    const auto [result, invocation] = run_choose_grid_anchor(tempo_of(0.0, {0.0}), config_, false);
    EXPECT_TRUE(result.candidates.empty());
    EXPECT_THAT(invocation.warnings,
                testing::ElementsAre(testing::StartsWith("choose-grid-anchor failed: ")));
    EXPECT_FALSE(invocation.recommendation.has_value());
    EXPECT_FALSE(fs::exists(config_.reports_dir() / "grid_anchor.json"));
}

} // namespace
} // namespace ferrow::grid_anchor
