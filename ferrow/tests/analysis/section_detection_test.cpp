// Section detection: the banded recurrence against the whole matrix, the sections of generated songs
// of known form, songs of few bars or long silence, and the feature run with its report.
#include "analysis/section_detection.hpp"
#include "dsp/audio_io.hpp"
#include "dsp/mfcc.hpp"
#include "dsp/novelty.hpp"
#include "dsp/recurrence.hpp"
#include "fixtures/arrangement.hpp"
#include "fixtures/section_scores.hpp"
#include "fixtures/song_forms.hpp"
#include "fixtures/song_synthesis.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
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

// Parts playing: keys alone, drums and bass, everything.
constexpr SectionSpec keys_only{4, false, false, true};
constexpr SectionSpec groove{8, true, true, false};
constexpr SectionSpec everything{8, true, true, true};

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

// ----- Novelty from a band against the whole matrix --------------------------------------------------------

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

// Every pair of frames linked by how alike they are, exp(−distance), keeping only pairs at most
// `reach` frames apart (all of them when reach covers the song).
dsp::RecurrenceMatrix affinity_within(const dsp::FrameMatrix& features, std::size_t reach)
{
    dsp::RecurrenceMatrix matrix{features.frames,
                                 std::vector<std::vector<dsp::RecurrenceLink>>(features.frames)};
    for (std::size_t i = 0; i < features.frames; ++i)
    {
        const std::size_t first = i > reach ? i - reach : 0;
        const std::size_t last = std::min(features.frames - 1, i + reach);
        for (std::size_t j = first; j <= last; ++j)
        {
            double squared = 0.0;
            for (std::size_t bin = 0; bin < features.bins; ++bin)
            {
                const double difference = features.frame(i)[bin] - features.frame(j)[bin];
                squared += difference * difference;
            }
            matrix.rows[i].push_back({j, static_cast<float>(std::exp(-std::sqrt(squared)))});
        }
    }
    return matrix;
}

struct NoveltyCase
{
    std::string name;
    std::function<dsp::FrameMatrix()> features;
    std::size_t kernel;
};

TEST(SectionNovelty, TheBandNearTheDiagonalGivesTheWholeMatrixsCurve)
{
    const std::vector<NoveltyCase> cases = {
        {"song", song_timbre, 64},
        {"repeated frames", repeated_frames, 64},
        {"repeated frames, small kernel", repeated_frames, 10},
        {"repeated passage", repeated_passage, 32},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto features = c.features();
        const auto whole = affinity_within(features, features.frames);
        const auto band = affinity_within(features, 2 * c.kernel - 1);

        const auto novelty = dsp::checkerboard_novelty(band, c.kernel);
        EXPECT_EQ(novelty, dsp::checkerboard_novelty(whole, c.kernel));
        EXPECT_THAT(novelty,
                    testing::Pointwise(testing::FloatNear(1e-6f), textbook_novelty(whole, c.kernel)));
        EXPECT_GT(*std::max_element(novelty.begin(), novelty.end()), 0.0f)
            << "the curve should rise somewhere";
    }
}

TEST(SectionNovelty, NoKernelOrTooFewFramesGiveNoNovelty)
{
    EXPECT_EQ(dsp::checkerboard_novelty(affinity_within(repeated_passage(), 8), 0),
              std::vector<float>(500, 0.0f));
    const dsp::RecurrenceMatrix tiny{4, std::vector<std::vector<dsp::RecurrenceLink>>(4, {{0, 1.0f}})};
    EXPECT_EQ(dsp::checkerboard_novelty(tiny, 2), std::vector<float>(4, 0.0f));
}

// ----- Sections of generated songs ----------------------------------------------------------------

// What a song export gives the detection, rendered at the analysis rate: the mix, the stems and
// the MIDI parts, each optional.
struct Rendering
{
    bool stems = true;
    bool midi = true;
    bool bass_midi = true;
};

std::vector<float> mono_of(const fixtures::AudioData& stereo)
{
    std::vector<float> mono(stereo.frames());
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (stereo.samples[2 * i] + stereo.samples[2 * i + 1]);
    return mono;
}

SongSignals signals_of(fixtures::SongSpec spec, Rendering rendering = {})
{
    spec.sample_rate = analysis_rate;
    const auto truth = fixtures::song_truth(spec);
    const auto arrangement = fixtures::arrange_song(spec, truth);
    const auto song = fixtures::render_song(spec, truth, arrangement);
    SongSignals signals{mono_of(song.mix), {}, {}};
    if (rendering.stems)
        signals.stems = {mono_of(song.drums), mono_of(song.bass), mono_of(song.keys)};
    if (rendering.midi)
    {
        signals.midi_parts.push_back({0, true, "Drums", arrangement.drums, {}, {}});
        if (rendering.bass_midi)
            signals.midi_parts.push_back({33, false, "Bass", arrangement.bass, {}, {}});
        signals.midi_parts.push_back({0, false, "Keys", arrangement.keys, {}, {}});
    }
    return signals;
}

models::SectionDetectionResult detect_in_song(const fixtures::SongSpec& spec, Rendering rendering = {})
{
    return detect_sections_in(signals_of(spec, rendering), fixtures::song_truth(spec).bar_downbeat_times);
}

std::vector<fixtures::FoundSection> found_of(const models::SectionDetectionResult& result)
{
    std::vector<fixtures::FoundSection> found;
    for (const auto& section : result.sections)
        found.push_back({section.label, section.start_time, section.end_time});
    return found;
}

std::vector<std::string> labels_of(const models::SectionDetectionResult& result)
{
    std::vector<std::string> labels;
    for (const auto& section : result.sections)
        labels.push_back(section.label);
    return labels;
}

using fixtures::Groove;
using fixtures::song_in_form;

struct FormCase
{
    std::string name;
    fixtures::SongSpec spec;
    Rendering rendering;
    std::vector<std::string> labels;
};

TEST(SectionDetection, FindsTheFormOfGeneratedSongs)
{
    const std::vector<FormCase> cases = {
        {"a 16-bar intro stays whole",
         song_in_form(124.0, Groove::FOUR_ON_THE_FLOOR,
                      {{"drum_intro", 16}, {"verse", 8}, {"chorus", 8}, {"outro", 4}}),
         {},
         {"intro", "verse", "chorus", "outro"}},
        {"two choruses and a bridge",
         song_in_form(
             120.0, Groove::BACKBEAT,
             {{"intro", 4}, {"verse", 8}, {"chorus", 8}, {"bridge", 8}, {"chorus", 8}, {"outro", 2}}),
         {},
         {"intro", "verse", "chorus", "bridge", "chorus", "outro"}},
        {"only a mix",
         song_in_form(110.0, Groove::BACKBEAT,
                      {{"intro", 4}, {"verse", 8}, {"chorus", 8}, {"verse", 8}, {"chorus", 8}}),
         {.stems = false, .midi = false},
         {"intro", "verse", "chorus", "verse", "chorus"}},
        {"no MIDI for the bass",
         song_in_form(96.0, Groove::BOOM_BAP,
                      {{"intro", 4}, {"verse", 8}, {"chorus", 8}, {"verse", 8}, {"chorus", 8}, {"outro", 4}}),
         {.bass_midi = false},
         {"intro", "verse", "chorus", "verse", "chorus", "outro"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto truth = fixtures::song_truth(c.spec);
        const auto result = detect_in_song(c.spec, c.rendering);

        EXPECT_EQ(result.method, "bar_stem_midi_repetition");
        EXPECT_EQ(labels_of(result), c.labels);
        const double bar = truth.bar_downbeat_times[1] - truth.bar_downbeat_times[0];
        EXPECT_EQ(fixtures::boundary_score(found_of(result), truth, bar).f_measure, 1.0);
    }
}

TEST(SectionDetection, ATwoMinuteSongOfSixSectionsMeetsTheGoals)
{
    const auto spec = song_in_form(
        100.0, Groove::BACKBEAT,
        {{"intro", 4}, {"verse", 12}, {"chorus", 12}, {"bridge", 8}, {"chorus", 8}, {"outro", 6}});
    const auto truth = fixtures::song_truth(spec);
    ASSERT_GE(truth.duration_seconds, 120.0);
    const auto result = detect_in_song(spec);
    const auto found = found_of(result);

    EXPECT_GE(fixtures::boundary_score(found, truth, 2.4).f_measure, 0.85);
    EXPECT_GE(fixtures::boundary_score(found, truth, 3.0).f_measure, 0.85);
    EXPECT_GE(fixtures::label_accuracy(found, truth), 0.8);
    EXPECT_EQ(result.sections.front().start_time, 0.0);
    EXPECT_EQ(result.sections.back().end_time, round_to_milliseconds(truth.duration_seconds));
    for (std::size_t i = 0; i < result.sections.size(); ++i)
    {
        const auto& section = result.sections[i];
        SCOPED_TRACE(i);
        if (i > 0)
        {
            EXPECT_EQ(section.start_time, result.sections[i - 1].end_time);
            EXPECT_EQ(section.start_bar, result.sections[i - 1].end_bar);
            // Every boundary lies on a bar line.
            EXPECT_EQ(section.start_time,
                      round_to_milliseconds(
                          truth.bar_downbeat_times[static_cast<std::size_t>(section.start_bar - 1)]));
        }
        EXPECT_LT(section.start_time, section.end_time);
        EXPECT_GE(section.end_bar - section.start_bar, i == 0 || i + 1 == result.sections.size() ? 2 : 4);
        EXPECT_GE(section.confidence, 0.0);
        EXPECT_LE(section.confidence, 1.0);
    }
    EXPECT_EQ(result.sections.back().end_bar, spec.bars + 1);
}

TEST(SectionDetection, ASectionStartsOnBeatOneAfterAPickupAndSilence)
{
    auto spec = song_in_form(112.0, Groove::SYNCOPATED, {{"intro", 4}, {"verse", 8}, {"chorus", 8}});
    spec.leading_silence = 2.0;
    spec.pickup = true;
    const auto truth = fixtures::song_truth(spec);

    const auto result = detect_in_song(spec);

    ASSERT_EQ(labels_of(result), (std::vector<std::string>{"intro", "verse", "chorus"}));
    EXPECT_EQ(result.sections[0].start_time, 0.0) << "the silence and the pickup belong to the intro";
    EXPECT_EQ(result.sections[1].start_time, round_to_milliseconds(truth.section_changes[0]));
    EXPECT_EQ(result.sections[1].start_bar, 5);
}

TEST(SectionDetection, SongsOfFewBarsOrNoBarsAreOneSection)
{
    const std::vector<float> audio(3 * analysis_rate, 0.25f);
    struct Case
    {
        std::string name;
        std::vector<double> grid;
        std::int64_t end_bar; // one past the song's last bar
    };
    const std::vector<Case> cases = {{"no bar lines", {}, 1},
                                     {"three bars", {0.0, 1.0, 2.0}, 4},
                                     {"bar lines past the end", {3.0, 4.0}, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = detect_sections_in({audio, {}, {}}, c.grid);
        EXPECT_EQ(result.sections, (std::vector<models::Section>{{"verse", 0.0, 3.0, 1, c.end_bar, 0.5}}));
    }
    // Audio shorter than one analysis frame, on a bar as long as the song.
    for (const std::size_t samples : {1u, 512u, 1535u})
    {
        SCOPED_TRACE(samples);
        const std::vector<float> short_audio(samples, 0.25f);
        const auto result = detect_sections_in({short_audio, {short_audio}, {}}, std::vector<double>{0.0});
        const double duration = round_to_milliseconds(static_cast<double>(samples) / analysis_rate);
        EXPECT_EQ(result.sections, (std::vector<models::Section>{{"verse", 0.0, duration, 1, 2, 0.5}}));
    }
}

TEST(SectionDetection, ALongSilenceIsCutIntoTheLongestSections)
{
    // Five minutes of silence at 240 BPM: 300 bars with nothing to tell them apart.
    const std::vector<float> silence(300 * analysis_rate, 0.0f);
    std::vector<double> grid;
    for (int bar = 0; bar < 300; ++bar)
        grid.push_back(bar);

    const auto result = detect_sections_in({silence, {}, {}}, grid);

    ASSERT_EQ(result.sections.size(), 3u);
    for (const auto& section : result.sections)
        EXPECT_LE(section.end_bar - section.start_bar, 128);
}

TEST(SectionDetection, EmptyAudioIsRefused)
{
    EXPECT_THROW(detect_sections_in({}, std::vector<double>{0.0, 2.0}), std::invalid_argument);
}

// ----- The feature run ----------------------------------------------------------------------------

class SectionRun : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with its own temporary
    // folder and a fresh configuration.
    SectionRun() { config_.source_dir = temp_.path(); }

    // 20 bars at 120 BPM in three sections, as a song export at 44.1 kHz: mix, stems and MIDI.
    SongSources write_song()
    {
        auto spec = song_in_form(120.0, Groove::BACKBEAT, {{"intro", 4}, {"verse", 8}, {"chorus", 8}});
        spec.sample_rate = 44100;
        spec.format = fixtures::SampleFormat::PCM_16;
        const auto files = fixtures::write_song(temp_.path(), spec);
        bar_times_ = files.truth.bar_downbeat_times;
        return {files.full_mix, files.stems, files.midi_files};
    }

    fixtures::TempDir temp_;
    config::TavrinPrepConfig config_;
    std::vector<double> bar_times_;
};

TEST_F(SectionRun, WritesTheSectionsReportAndNamesTheSections)
{
    const SongSources song = write_song();

    const auto [result, invocation] = run_detect_sections(song, bar_times_, config_);

    std::vector<std::string> skipped;
    EXPECT_EQ(result, detect_sections_in(load_song_signals(song, skipped), bar_times_));
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(labels_of(result), (std::vector<std::string>{"intro", "verse", "chorus"}));
    EXPECT_EQ(invocation.feature, "detect_sections");
    EXPECT_EQ(invocation.mode, "report");
    EXPECT_TRUE(invocation.warnings.empty());
    EXPECT_EQ(invocation.recommendation, "3 sections detected: intro, verse, chorus");

    const fs::path report = config_.reports_dir() / "sections.json";
    ASSERT_EQ(invocation.output_files, std::vector<fs::path>{report});
    const auto json = nlohmann::json::parse(std::ifstream(report));
    EXPECT_EQ(json["method"], "bar_stem_midi_repetition");
    ASSERT_EQ(json["sections"].size(), result.sections.size());
    for (std::size_t i = 0; i < result.sections.size(); ++i)
    {
        const auto& entry = json["sections"][i];
        std::set<std::string> keys;
        for (const auto& [key, value] : entry.items())
            keys.insert(key);
        EXPECT_EQ(keys, (std::set<std::string>{"label", "start_time", "end_time", "start_bar", "end_bar",
                                               "confidence"}));
        EXPECT_EQ(entry["label"], result.sections[i].label);
        EXPECT_EQ(entry["start_time"].get<double>(), result.sections[i].start_time);
        EXPECT_EQ(entry["end_bar"].get<std::int64_t>(), result.sections[i].end_bar);
    }
}

TEST_F(SectionRun, ADryRunWritesNothing)
{
    config_.dry_run = true;
    const SongSources song = write_song();
    const auto [result, invocation] = run_detect_sections(song, bar_times_, config_);

    EXPECT_FALSE(result.sections.empty());
    EXPECT_TRUE(invocation.output_files.empty());
    EXPECT_THAT(invocation.recommendation, testing::Optional(testing::HasSubstr("sections detected: intro")));
    EXPECT_FALSE(fs::exists(config_.reports_dir()));
}

TEST_F(SectionRun, UnreadableStemsAndMidiAreLeftOutWithAWarning)
{
    SongSources song = write_song();
    ASSERT_GE(song.stems.size(), 3u);
    std::ofstream(song.stems[1], std::ios::trunc) << "not a wave file";
    std::ofstream(song.stems.back(), std::ios::trunc) << "not a wave file";
    std::ofstream(song.midi_files[0], std::ios::trunc) << "not a MIDI file";

    const auto [result, invocation] = run_detect_sections(song, bar_times_, config_);

    EXPECT_EQ(labels_of(result), (std::vector<std::string>{"intro", "verse", "chorus"}));
    EXPECT_THAT(invocation.warnings,
                testing::ElementsAre(testing::StartsWith("detect-sections left out 2 Bass.wav: "),
                                     testing::StartsWith("detect-sections left out " +
                                                         song.stems.back().filename().string() + ": "),
                                     testing::StartsWith("detect-sections left out Drums.mid: ")));
    EXPECT_TRUE(fs::exists(config_.reports_dir() / "sections.json"));
}

TEST_F(SectionRun, UnreadableAudioBecomesTheWarning)
{
    const fs::path not_audio = temp_.path() / "0 Song.wav";
    std::ofstream(not_audio) << "not a wave file";
    for (const fs::path& path : {temp_.path() / "missing.wav", not_audio})
    {
        SCOPED_TRACE(path);
        const auto [result, invocation] =
            run_detect_sections({path, {}, {}}, std::vector<double>{0.0}, config_);

        EXPECT_EQ(result, models::SectionDetectionResult{});
        EXPECT_THAT(invocation.warnings,
                    testing::ElementsAre(testing::StartsWith("detect-sections failed: ")));
        EXPECT_FALSE(invocation.recommendation.has_value());
        EXPECT_TRUE(invocation.output_files.empty());
        EXPECT_FALSE(fs::exists(config_.reports_dir() / "sections.json"));
    }
}

} // namespace
} // namespace ferrow::sections
