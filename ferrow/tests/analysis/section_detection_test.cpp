// Section detection: the banded recurrence against the whole matrix, the sections of generated songs
// with known changes, very short audio, and the feature run with its report.
#include "analysis/section_detection.hpp"
#include "dsp/audio_io.hpp"
#include "dsp/mfcc.hpp"
#include "dsp/novelty.hpp"
#include "dsp/recurrence.hpp"
#include "dsp/recurrence_band.hpp"
#include "fixtures/arrangement.hpp"
#include "fixtures/song_synthesis.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ferrow::sections
{
namespace
{

namespace fs = std::filesystem;
using fixtures::SectionSpec;

// Parts playing: keys alone, drums and bass, everything, bass and keys, drums alone.
constexpr SectionSpec keys_only{4, false, false, true};
// The flags after the bar count are drums, bass and keys in that order. Tests that need another
// length go through lasting(), so these shared constants keep their own bar counts.
constexpr SectionSpec groove{8, true, true, false};
constexpr SectionSpec everything{8, true, true, true};
constexpr SectionSpec bridge{4, false, true, true};
constexpr SectionSpec drums_only{4, true, false, false};

// Takes the section by value, so the caller's constant stays as it is and only the returned copy
// has the new length.
SectionSpec lasting(SectionSpec section, int bars)
{
    section.bars = bars;
    return section;
}

// Builds a song whose total bar count is the sum of its sections' bars. For example, 4, 8 and 4
// bars give spec.bars = 16, so the total can't disagree with the section list.
fixtures::SongSpec song_of(double bpm, std::vector<SectionSpec> sections, int sample_rate = analysis_rate)
{
    fixtures::SongSpec spec;
    spec.bpm = bpm;
    spec.sample_rate = sample_rate;
    spec.bars = 0;
    // Has to run before the move below, which leaves the parameter without its sections.
    for (const auto& section : sections)
        spec.bars += section.bars;
    spec.sections = std::move(sections);
    return spec;
}

// The same truth goes to both the arranger and the renderer, so the notes and the audio follow one
// timing. Tests that call song_truth() again with the same spec compare against that timing.
fixtures::AudioData rendered_mix(const fixtures::SongSpec& spec)
{
    const auto truth = fixtures::song_truth(spec);
    return fixtures::render_song(spec, truth, fixtures::arrange_song(spec, truth)).mix;
}

// The stereo mix as one channel at the analysis rate.
std::vector<float> mono_mix(const fixtures::SongSpec& spec)
{
    const auto mix = rendered_mix(spec);
    // frames() counts samples per channel, while the samples are interleaved: frame i has its left
    // value at 2 * i and its right one at 2 * i + 1. The spec must therefore render in stereo.
    std::vector<float> mono(mix.frames());
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (mix.samples[2 * i] + mix.samples[2 * i + 1]);
    return mono;
}

double round_to_milliseconds(double seconds)
{
    return std::nearbyint(seconds * 1000.0) / 1000.0;
}

// ----- The band against the whole matrix --------------------------------------------------------

using Links = std::vector<std::pair<std::size_t, float>>;

// Turns a row into pairs that can be compared with ==, keeping the links at most `reach` columns
// from the diagonal. The order of the links is kept too, so two rows are equal only if they list
// their links alike.
Links links_of(const std::vector<dsp::RecurrenceLink>& row, std::size_t frame, std::size_t reach)
{
    Links links;
    for (const auto& link : row)
    {
        // The columns are unsigned, so the smaller is taken from the larger; a plain difference
        // would wrap to a huge distance on one side of the diagonal.
        if ((frame > link.column ? frame - link.column : link.column - frame) <= reach)
            links.emplace_back(link.column, link.affinity);
    }
    return links;
}

// Checkerboard novelty as written down: the whole matrix, every cell of the four quarters.
std::vector<float> textbook_novelty(const dsp::RecurrenceMatrix& matrix, std::size_t kernel)
{
    const std::size_t n = matrix.size;
    // Cells without a link stay 0 and still count in the means below, as a sparse row stands for a
    // full row of mostly zeros.
    std::vector<float> dense(n * n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
    {
        for (const auto& link : matrix.rows[i])
            dense[i * n + link.column] = link.affinity;
    }
    // Mean of a kernel-by-kernel block whose top left cell is (row, column). The kernel must not
    // be 0, since the sum is divided by its square.
    auto mean = [&](std::size_t row, std::size_t column)
    {
        double sum = 0.0;
        for (std::size_t r = row; r < row + kernel; ++r)
        {
            for (std::size_t c = column; c < column + kernel; ++c)
                sum += static_cast<double>(dense[r * n + c]);
        }
        return sum / static_cast<double>(kernel * kernel);
    };
    std::vector<float> novelty(n, 0.0f);
    // Frames too close to either end for a full kernel keep novelty 0. With 600 frames and a
    // kernel of 64, values are computed for i = 64 to 535.
    for (std::size_t i = kernel; i + kernel < n; ++i)
    {
        const std::size_t before = i - kernel;
        // Likeness within the past and within the future, minus likeness across the two. If both
        // sides are all 1 inside and 0 across, this gives 1 + 1 - 0 = 2; a matrix that is the same
        // everywhere gives 0.
        novelty[i] =
            static_cast<float>(mean(before, before) + mean(i, i) - (mean(before, i) + mean(i, before)));
    }
    return novelty;
}

// 21 seconds of a song whose parts change twice: about 900 frames of MFCCs.
dsp::FrameMatrix song_timbre()
{
    return dsp::mfcc(
        mono_mix(song_of(120.0, {lasting(keys_only, 2), lasting(groove, 4), lasting(everything, 4)})),
        analysis_rate);
}

// Only six distinct frames, each repeated in runs of 50: most distances tie, many at 0.
dsp::FrameMatrix repeated_frames()
{
    dsp::FrameMatrix features(600, 3);
    for (std::size_t t = 0; t < features.frames; ++t)
    {
        // Run 7 has 7 % 3 = 1 and 7 % 2 = 1, the same values as run 1, so the pattern comes back
        // after six runs, or 300 frames. Equal frames thus lie both next to each other and far
        // outside the tested bands.
        const std::size_t run = t / 50;
        features.frame(t)[0] = static_cast<float>(run % 3);
        features.frame(t)[1] = static_cast<float>(run % 2) * 2.0f;
        features.frame(t)[2] = 0.5f;
    }
    return features;
}

// A wandering curve whose frames 300..449 repeat frames 0..149 exactly.
dsp::FrameMatrix repeated_passage()
{
    dsp::FrameMatrix features(500, 4);
    for (std::size_t t = 0; t < features.frames; ++t)
    {
        // Frame 300 gets x = 0 and frame 449 gets x = 149, while frame 450 goes on with x = 450.
        // The exact repeats are 300 frames apart, well beyond the reach of 63 used with a kernel
        // of 32.
        const double x = static_cast<double>(t >= 300 && t < 450 ? t - 300 : t);
        for (std::size_t bin = 0; bin < features.bins; ++bin)
            features.frame(t)[bin] =
                static_cast<float>(std::sin(0.05 * x * static_cast<double>(bin + 1)) * 10.0);
    }
    return features;
}

// One input for comparing the band with the whole matrix. The features are held as a function, so
// the costly song is rendered only when its case runs.
struct BandCase
{
    std::string name;
    std::function<dsp::FrameMatrix()> features;
    dsp::RecurrenceConfig config;
    std::size_t kernel;
};

// Checks the band in two steps: first link by link against the whole matrix cut to the same reach,
// then through the novelty curve, which has to match both the library's whole-matrix version and
// the plain one above.
TEST(SectionNovelty, TheBandIsTheWholeMatrixNearItsDiagonal)
{
    const std::vector<BandCase> cases = {
        {"song", song_timbre, {.width = 3, .k = {}}, 64},
        {"repeated frames", repeated_frames, {.width = 3, .k = {}}, 64},
        {"repeated frames, few neighbours", repeated_frames, {.width = 7, .k = 5}, 20},
        {"repeated passage", repeated_passage, {.width = 3, .k = {}}, 32},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto features = c.features();
        const auto whole = dsp::recurrence_affinity(features, c.config);
        // The furthest two frames under one kernel position are i - kernel and i + kernel - 1,
        // which are 2 * kernel - 1 apart: 127 for a kernel of 64. A narrower band would lose cells
        // the novelty needs.
        const std::size_t reach = 2 * c.kernel - 1;
        const auto band = dsp::recurrence_affinity_band(features, c.config, reach);

        ASSERT_EQ(band.size, whole.size);
        std::size_t compared = 0;
        for (std::size_t i = 0; i < whole.size; ++i)
        {
            // The band's row is passed with a reach of the full size, which filters nothing. A
            // link the band wrongly kept beyond its reach would therefore show up as a difference.
            ASSERT_EQ(links_of(band.rows[i], i, whole.size), links_of(whole.rows[i], i, reach))
                << "frame " << i;
            compared += band.rows[i].size();
        }
        // Two empty matrices would also be equal, so this makes sure the loop above had links to
        // compare.
        EXPECT_GT(compared, 0u) << "the band should hold links";

        const auto novelty = dsp::recurrence_novelty(features, c.config, c.kernel);
        // The two library paths must agree to the last bit, while the plain version adds up its
        // cells in its own order and so gets a small tolerance.
        EXPECT_EQ(novelty, dsp::checkerboard_novelty(whole, c.kernel));
        EXPECT_THAT(novelty,
                    testing::Pointwise(testing::FloatNear(1e-6f), textbook_novelty(whole, c.kernel)));
    }
}

TEST(SectionNovelty, NoKernelOrTooFewFramesGiveNoNovelty)
{
    const auto features = repeated_passage();
    // A kernel of 0 has no blocks to average; the curve still has one value for each of the 500
    // frames.
    EXPECT_EQ(dsp::recurrence_novelty(features, {.width = 3, .k = {}}, 0), std::vector<float>(500, 0.0f));
    // With 4 frames and a kernel of 2, the first candidate is i = 2, and 2 + 2 < 4 is false. No
    // frame has room for the kernel, so even a matrix with links gives zeros.
    const dsp::RecurrenceMatrix tiny{4, std::vector<std::vector<dsp::RecurrenceLink>>(4, {{0, 1.0f}})};
    EXPECT_EQ(dsp::checkerboard_novelty(tiny, 2), std::vector<float>(4, 0.0f));
}

// ----- Sections of generated songs ----------------------------------------------------------------

TEST(SectionDetection, ATwoMinuteSongFollowsTheLabelAndRoundingRules)
{
    const double bpm = 100.0;
    // Seconds in a bar of four beats: 4 * 60 / 100 = 2.4. The six sections below add up to 50
    // bars, which makes 120 s.
    const double bar = 2.4;
    const auto spec = song_of(bpm, {keys_only, lasting(groove, 12), lasting(everything, 12),
                                    lasting(bridge, 8), everything, lasting(keys_only, 6)});
    const auto samples = mono_mix(spec);
    const double duration = static_cast<double>(samples.size()) / analysis_rate;

    const auto result = detect_sections_in(samples, bpm);

    EXPECT_EQ(result.method, "mfcc_recurrence_novelty");
    // These limits guard the checks below: at least two sections keep the first and the last
    // apart, and at most eight keep the index within the seven entries of `order`.
    ASSERT_GE(result.sections.size(), 2u);
    ASSERT_LE(result.sections.size(), 8u);
    const std::vector<std::string> order = {"intro",  "verse",  "chorus", "verse",
                                            "chorus", "bridge", "chorus"};
    // Labels follow the position, except that the last section is the outro whatever its place.
    // Five sections would read intro, verse, chorus, verse, outro, so the loop stops one short.
    for (std::size_t i = 0; i + 1 < result.sections.size(); ++i)
        EXPECT_EQ(result.sections[i].label, order[i]) << "section " << i;
    EXPECT_EQ(result.sections.back().label, "outro");

    EXPECT_EQ(result.sections.front().start_time, 0.0);
    EXPECT_EQ(result.sections.back().end_time, round_to_milliseconds(duration));
    for (std::size_t i = 0; i < result.sections.size(); ++i)
    {
        const auto& section = result.sections[i];
        SCOPED_TRACE(i);
        if (i > 0)
        {
            // Exact equality: sections leave no gap and don't overlap, even after rounding.
            EXPECT_EQ(section.start_time, result.sections[i - 1].end_time);
        }
        EXPECT_LT(section.start_time, section.end_time);
        EXPECT_EQ(section.start_time, round_to_milliseconds(section.start_time));
        EXPECT_EQ(section.end_time, round_to_milliseconds(section.end_time));
        // Bars count from 1 and times go to the nearest bar line. A start at 9.7 s is 4.04 bars
        // in, rounds to 4 and gives bar 5.
        const auto start_bar = std::max<std::int64_t>(1, std::llround(section.start_time / bar) + 1);
        EXPECT_EQ(section.start_bar, start_bar);
        // The end uses the same rule, so a section from 0 to 9.6 s runs from bar 1 to bar 5 and
        // shares that number with the next one's start. The lower limit keeps a very short section
        // from ending before it starts.
        EXPECT_EQ(section.end_bar,
                  std::max<std::int64_t>(start_bar, std::llround(section.end_time / bar) + 1));
        EXPECT_EQ(section.confidence, std::nearbyint(section.confidence * 100.0) / 100.0);
        EXPECT_GE(section.confidence, 0.0);
        EXPECT_LE(section.confidence, 1.0);
    }
    EXPECT_EQ(result.sections.front().confidence, 0.5);
}

// Boundaries within 3 s of the changes of parts, matched one to one.
struct Hits
{
    std::size_t matched = 0;
    // Boundaries between sections; the start of the song is not one of them, so this is one less
    // than the number of sections.
    std::size_t found = 0;
    std::size_t changes = 0;
};

// Goes through the changes in order and gives each the first free boundary within reach, not the
// closest. The result must hold at least one section, because the boundary count is an unsigned
// size minus 1.
Hits hits_within_three_seconds(const models::SectionDetectionResult& result,
                               const std::vector<double>& changes)
{
    Hits hits{0, result.sections.size() - 1, changes.size()};
    std::vector<bool> used(result.sections.size(), false);
    for (const double change : changes)
    {
        for (std::size_t i = 1; i < result.sections.size(); ++i)
        {
            if (!used[i] && std::abs(result.sections[i].start_time - change) <= 3.0)
            {
                // A boundary counts once. With changes at 10 s and 14 s and a single boundary at
                // 12 s, the first change takes it and the second stays unmatched.
                used[i] = true;
                ++hits.matched;
                break;
            }
        }
    }
    return hits;
}

TEST(SectionDetection, FindsMostChangesOfPartsInGeneratedSongs)
{
    // Measured: 3 of 4 changes found in each, by 3 of 5 boundaries.
    const std::vector<fixtures::SongSpec> songs = {
        song_of(128.0, {drums_only, groove, everything, drums_only, everything}),
        song_of(140.0, {drums_only, groove, everything, lasting(bridge, 8), everything}),
    };
    Hits total;
    for (const auto& spec : songs)
    {
        const auto hits = hits_within_three_seconds(detect_sections_in(mono_mix(spec), spec.bpm),
                                                    fixtures::song_truth(spec).section_changes);
        // Counts are added up over the songs before the shares are taken, so one weaker song can
        // be made up for by the other.
        total = {total.matched + hits.matched, total.found + hits.found, total.changes + hits.changes};
    }
    // The first share is of changes found, the second of boundaries that were right. Of the 8
    // changes in both songs, 5 matches pass with 0.625 and 4 fail with 0.5.
    EXPECT_GE(static_cast<double>(total.matched) / static_cast<double>(total.changes), 0.6);
    EXPECT_GE(static_cast<double>(total.matched) / static_cast<double>(total.found), 0.4);
}

TEST(SectionDetection, PastTheEighthSectionTheLouderOnesAreChoruses)
{
    // Loud noise and a quiet tone take turns every 4 s, a bar and a third at 320 BPM.
    std::vector<float> samples;
    // The generator is a fixed xorshift, so each run gets the same noise. Its state must not start
    // at 0, as shifts and XORs would keep it there.
    std::uint32_t noise = 1;
    for (int turn = 0; turn < 12; ++turn)
    {
        for (int i = 0; i < 4 * analysis_rate; ++i)
        {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The noise spans -0.25 to 0.25 and the tone peaks at 0.05, so the even turns are
            // clearly the louder ones. The tone's step of 0.1256637 radians makes one cycle in 50
            // samples.
            samples.push_back(turn % 2 == 0 ? 0.5f * (static_cast<float>(noise) / 4294967296.0f - 0.5f)
                                            : 0.05f * static_cast<float>(std::sin(0.1256637 * i)));
        }
    }

    const auto result = detect_sections_in(samples, 320.0);

    std::vector<std::string> labels;
    for (const auto& section : result.sections)
    {
        labels.push_back(section.label);
        // The label was pushed just before, so size() - 1 is this section's index: the first is
        // expected at 0 s and the twelfth at 44 s.
        EXPECT_NEAR(section.start_time, 4.0 * static_cast<double>(labels.size() - 1), 0.1);
    }
    // The first eight labels come from the position alone, with "outro" as the eighth although the
    // song goes on. After that, loud turns 8 and 10 are choruses, quiet turn 9 is a verse, and the
    // final section is an outro again.
    EXPECT_EQ(labels, (std::vector<std::string>{"intro", "verse", "chorus", "verse", "chorus", "bridge",
                                                "chorus", "outro", "chorus", "verse", "chorus", "outro"}));
}

TEST(SectionDetection, AudioShorterThanFourFramesIsOneSection)
{
    for (const std::size_t samples : {1u, 512u, 1535u})
    {
        SCOPED_TRACE(samples);
        const std::vector<float> audio(samples, 0.25f);
        const auto result = detect_sections_in(audio, 120.0);
        const double duration = round_to_milliseconds(static_cast<double>(samples) / analysis_rate);
        // The only section is both first and last, and the last one's label wins: "outro", not
        // "intro". Its bars are both 1 and its confidence is 0.5.
        EXPECT_EQ(result.sections, (std::vector<models::Section>{{"outro", 0.0, duration, 1, 1, 0.5}}));
    }
}

TEST(SectionDetection, EmptyAudioAndBadTemposAreRefused)
{
    EXPECT_THROW(detect_sections_in({}, 120.0), std::invalid_argument);
    const std::vector<float> audio(22050, 0.1f);
    // NaN is false in every ordered comparison and infinity is greater than 0, so a test for bpm
    // <= 0 alone would let both through to the bar arithmetic.
    for (const double bpm :
         {0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(detect_sections_in(audio, bpm), std::invalid_argument) << bpm;
}

// ----- The feature run ----------------------------------------------------------------------------

class SectionRun : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with its own temporary
    // folder and a fresh configuration.
    SectionRun() { config_.source_dir = temp_.path(); }

    // 16 bars at 120 BPM in three parts, as a 44.1 kHz stereo export.
    fs::path write_song()
    {
        const fs::path path = temp_.path() / "0 Song.wav";
        // The parts take 4 + 8 + 4 bars of 2 s, or 32 s. Stereo at 44100 Hz makes the run decode,
        // mix down and convert to the analysis rate, which the tests on raw samples skip.
        fixtures::write_wav(path,
                            rendered_mix(song_of(120.0, {keys_only, groove, lasting(everything, 4)}, 44100)),
                            fixtures::SampleFormat::PCM_16);
        return path;
    }

    fixtures::TempDir temp_;
    config::TavrinPrepConfig config_;
};

TEST_F(SectionRun, WritesTheSectionsReportAndNamesTheSections)
{
    const fs::path song = write_song();

    const auto [result, invocation] = run_detect_sections(song, 120.0, config_);

    // The run has to give the same sections as detection called directly on the decoded file, so
    // reading and reporting may not alter them.
    EXPECT_EQ(result, detect_sections_in(dsp::decode_mono_at(song, analysis_rate).samples, 120.0));
    EXPECT_EQ(invocation.feature, "detect_sections");
    EXPECT_EQ(invocation.mode, "report");
    EXPECT_TRUE(invocation.warnings.empty());
    std::string labels;
    // The separator is chosen before the label is appended, so the first label gets none and the
    // text reads like "intro, verse, outro".
    for (const auto& section : result.sections)
        labels += (labels.empty() ? "" : ", ") + section.label;
    EXPECT_EQ(invocation.recommendation,
              std::to_string(result.sections.size()) + " sections detected: " + labels);

    const fs::path report = config_.reports_dir() / "sections.json";
    ASSERT_EQ(invocation.output_files, std::vector<fs::path>{report});
    const auto json = nlohmann::json::parse(std::ifstream(report));
    EXPECT_EQ(json["method"], "mfcc_recurrence_novelty");
    ASSERT_EQ(json["sections"].size(), result.sections.size());
    for (std::size_t i = 0; i < result.sections.size(); ++i)
    {
        const auto& entry = json["sections"][i];
        std::set<std::string> keys;
        for (const auto& [key, value] : entry.items())
            keys.insert(key);
        // Comparing whole sets fails on an extra key as well as on a missing one, while the order
        // of the keys in the file doesn't matter.
        EXPECT_EQ(keys, (std::set<std::string>{"label", "start_time", "end_time", "start_bar", "end_bar",
                                               "confidence"}));
        EXPECT_EQ(entry["label"], result.sections[i].label);
        // Compared without a tolerance: the time must survive being written as text and parsed
        // back.
        EXPECT_EQ(entry["start_time"].get<double>(), result.sections[i].start_time);
        EXPECT_EQ(entry["end_bar"].get<std::int64_t>(), result.sections[i].end_bar);
    }
}

TEST_F(SectionRun, ADryRunWritesNothing)
{
    // Detection still runs and fills the result and the recommendation; only the writing is left
    // out, down to the reports folder itself.
    config_.dry_run = true;
    const auto [result, invocation] = run_detect_sections(write_song(), 120.0, config_);

    EXPECT_FALSE(result.sections.empty());
    EXPECT_TRUE(invocation.output_files.empty());
    EXPECT_THAT(invocation.recommendation, testing::Optional(testing::HasSubstr("sections detected: intro")));
    EXPECT_FALSE(fs::exists(config_.reports_dir()));
}

TEST_F(SectionRun, UnreadableAudioBecomesTheWarning)
{
    const fs::path not_audio = temp_.path() / "0 Song.wav";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // run opens the file.
    std::ofstream(not_audio) << "not a wave file";
    for (const fs::path& path : {temp_.path() / "missing.wav", not_audio})
    {
        SCOPED_TRACE(path);
        const auto [result, invocation] = run_detect_sections(path, 120.0, config_);

        EXPECT_EQ(result, models::SectionDetectionResult{});
        // Exactly one warning is allowed, and only its start is fixed, since the rest differs
        // between a missing file and one that isn't audio.
        EXPECT_THAT(invocation.warnings,
                    testing::ElementsAre(testing::StartsWith("detect-sections failed: ")));
        EXPECT_FALSE(invocation.recommendation.has_value());
        EXPECT_TRUE(invocation.output_files.empty());
        EXPECT_FALSE(fs::exists(config_.reports_dir() / "sections.json"));
    }
}

} // namespace
} // namespace ferrow::sections
