/*
 * Checks how an original and a generated recording of the same instrument are measured, scored
 * against each other and, on request, copied into place. Scoring is tested on made-up numbers and
 * measuring on a sine tone with a silent tail, so the expected values can be worked out by hand.
 * The folder tests then write such tones into two temporary folders and run the comparison from
 * files to report. A loud, unbroken tone against a quiet, half-silent one wins on both measures,
 * which is how these tests decide beforehand who is chosen.
 */
#include "analysis/stem_choice.hpp"

#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <numbers>

namespace ferrow::stem_choice
{
namespace
{

namespace fs = std::filesystem;
using models::StemType;
using Paths = std::vector<fs::path>;

// A 220 Hz tone at `level` for `seconds`, silent for the last `silent_share` of it.
fixtures::AudioData tone(double level, double seconds = 1.0, double silent_share = 0.0, int rate = 44100)
{
    // One channel, so the sample count equals the frame count. The silent tail is part of the
    // length: 1 s at 44100 Hz with a share of 0.5 gives 22050 sounding samples and 22050 zeros.
    fixtures::AudioData audio{{}, 1, rate};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    const auto sounding = static_cast<std::size_t>((1.0 - silent_share) * static_cast<double>(frames));
    for (std::size_t i = 0; i < frames; ++i)
    {
        // The phase depends only on the index and the rate, so two tones at one rate are scaled
        // copies of each other wherever both sound. The correlation expected further down relies
        // on that.
        const double phase = 2.0 * std::numbers::pi * 220.0 * static_cast<double>(i) / rate;
        audio.samples.push_back(i < sounding ? static_cast<float>(level * std::sin(phase)) : 0.0f);
    }
    return audio;
}

// Sets just the two measures that score points; the others keep their defaults and are equal on
// both sides.
models::StemComparisonMetrics metrics(double silence, double rms)
{
    models::StemComparisonMetrics result;
    result.silence_ratio = silence;
    result.rms_energy = rms;
    return result;
}

TEST(StemChoice, OnePointForLessSilenceAndOneForMoreEnergyTheOriginalWinningTies)
{
    struct Case
    {
        models::StemComparisonMetrics original;
        models::StemComparisonMetrics generated;
        std::string recommendation;
        double confidence;
    };
    // Two points are shared out. With 2 to 0 the winner has confidence 1.0; with 1 to 1, as in the
    // second and third rows, the original is kept with confidence 0.0.
    const Case cases[] = {
        {metrics(0.1, 0.5), metrics(0.3, 0.2), "original", 1.0},
        {metrics(0.1, 0.2), metrics(0.3, 0.5), "original", 0.0},
        {metrics(0.3, 0.5), metrics(0.1, 0.2), "original", 0.0},
        {metrics(0.3, 0.2), metrics(0.1, 0.5), "generated", 1.0},
        // Equal measures are no win for the original.
        {metrics(0.2, 0.4), metrics(0.2, 0.4), "generated", 1.0},
    };
    for (const Case& c : cases)
    {
        models::StemComparisonEntry entry;
        entry.original_metrics = c.original;
        entry.generated_metrics = c.generated;
        // Writes its choice and confidence into the entry it is given, so both sets of metrics
        // must be filled in first.
        recommend(entry);
        EXPECT_EQ(entry.recommendation, c.recommendation);
        EXPECT_EQ(entry.confidence, c.confidence);
    }
}

TEST(StemChoice, MeasuresEnergyAndSilence)
{
    const fixtures::AudioData half_silent = tone(0.5, 2.0, 0.5);
    const models::StemComparisonMetrics measured = measure(half_silent.samples, 44100);
    // A full sine has an RMS of its level over the root of 2. Silence in half the samples halves
    // the mean square, which divides by that root again: 0.5 / 2 = 0.25.
    EXPECT_NEAR(measured.rms_energy, 0.5 / std::sqrt(2.0) / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(measured.silence_ratio, 0.5, 0.02);
    // Silent frames count as 0 Hz in the mean, which pulls 220 Hz down to about 110.
    EXPECT_NEAR(measured.spectral_centroid_mean, 220.0 / 2.0, 30.0) << "half the frames are silent";
    // One recording has nothing to be correlated with, so the field stays 0 here and is only
    // filled when two are compared.
    EXPECT_EQ(measured.correlation, 0.0);

    EXPECT_EQ(measure(std::vector<float>(4096, 0.0f), 44100).silence_ratio, 1.0);
    // No samples count as fully silent instead of dividing by a count of zero.
    EXPECT_EQ(measure({}, 44100).silence_ratio, 1.0);
}

class ChooseStems : public testing::Test
{
protected:
    // Both folders exist before each test body, so a test about a missing folder has to remove it
    // itself.
    ChooseStems()
    {
        config_.source_dir = temp_.path();
        fs::create_directories(config_.stems_dir());
        fs::create_directories(config_.generated_stems_dir());
    }

    void original(const std::string& name, const fixtures::AudioData& audio)
    {
        // Float samples are stored without rounding to integers, which lets a later test compare a
        // file with its tone exactly.
        fixtures::write_wav(config_.stems_dir() / name, audio, fixtures::SampleFormat::FLOAT);
    }
    void generated(const std::string& name, const fixtures::AudioData& audio)
    {
        fixtures::write_wav(config_.generated_stems_dir() / name, audio, fixtures::SampleFormat::FLOAT);
    }

    fixtures::TempDir temp_;
    config::TavrinPrepConfig config_;
};

TEST_F(ChooseStems, ComparesEveryInstrumentOfEitherSideInKeyOrder)
{
    // The number before the first "_" is dropped and the rest names the instrument, so
    // "00_full_mix" keeps its second "_". "Vocals.WAV" shows that upper case is accepted in the
    // name and the extension.
    original("00_full_mix.wav", tone(0.5));
    original("05_drums.wav", tone(0.8));
    original("notes.wav", tone(0.8)); // no "_": not an original stem
    generated("drums.wav", tone(0.4, 1.0, 0.5, 48000));
    generated("Vocals.WAV", tone(0.3));

    const models::StemComparisonResult result =
        compare_stems(config_.stems_dir(), config_.generated_stems_dir());

    // The order is drums, full mix, vocals: by instrument, not by file number, which would put 00
    // before 05.
    ASSERT_EQ(result.comparisons.size(), 3u);
    const auto& drums = result.comparisons[0];
    EXPECT_EQ(drums.stem_type, StemType::DRUMS);
    EXPECT_EQ(drums.original_path, config_.stems_dir() / "05_drums.wav");
    EXPECT_EQ(drums.generated_path, config_.generated_stems_dir() / "drums.wav");
    EXPECT_EQ(drums.recommendation, "original");
    EXPECT_EQ(drums.confidence, 1.0);
    ASSERT_TRUE(drums.original_metrics && drums.generated_metrics);
    // The generated tone matches the original for half its length, which gives 0.5 / sqrt(1 *
    // 0.5), about 0.707, whatever the levels. At 48000 against 44100 Hz the samples would drift
    // apart unless both were brought to one rate first.
    EXPECT_NEAR(drums.original_metrics->correlation, std::sqrt(0.5), 0.02) << "compared at one rate";
    EXPECT_EQ(drums.generated_metrics->correlation, drums.original_metrics->correlation);

    const auto& full_mix = result.comparisons[1];
    EXPECT_EQ(full_mix.stem_type, StemType::FULL_MIX);
    EXPECT_EQ(full_mix.recommendation, "original");
    // With no rival, the side that exists is chosen with full confidence.
    EXPECT_EQ(full_mix.confidence, 1.0);
    EXPECT_FALSE(full_mix.generated_metrics.has_value());

    const auto& vocals = result.comparisons[2];
    EXPECT_EQ(vocals.stem_type, StemType::VOCALS);
    EXPECT_EQ(vocals.recommendation, "generated");
    EXPECT_FALSE(vocals.original_path.has_value());
}

TEST_F(ChooseStems, ApplyingCopiesOnlyGeneratedChoicesAndListsEveryChoice)
{
    // The bass original wins both points and so does the generated drum tone, which gives one
    // choice for each side.
    original("01_bass.wav", tone(0.8));
    generated("bass.wav", tone(0.2, 1.0, 0.5));
    original("05_drums.wav", tone(0.2, 1.0, 0.5));
    generated("drums.wav", tone(0.8));
    const auto generated_time = fs::last_write_time(config_.generated_stems_dir() / "drums.wav");

    const auto [result, invocation] = run_choose_stems(config_, true);

    EXPECT_TRUE(result.applied);
    EXPECT_EQ(invocation.feature, "choose_stems");
    EXPECT_EQ(invocation.mode, "apply");
    // An original that is kept is listed under its own path, a generated choice under its copy's
    // name in the stems folder, and the report comes last. The copy is "drums.wav" and doesn't
    // replace "05_drums.wav".
    EXPECT_EQ(invocation.output_files,
              (Paths{config_.stems_dir() / "01_bass.wav", config_.stems_dir() / "drums.wav",
                     config_.reports_dir() / "stem_comparison.json"}));
    EXPECT_EQ(fixtures::read_audio(config_.stems_dir() / "drums.wav").samples, tone(0.8).samples);
    // The copy keeps the modification time of its source, which was read before the run.
    EXPECT_EQ(fs::last_write_time(config_.stems_dir() / "drums.wav"), generated_time);
    EXPECT_EQ(fixtures::read_audio(config_.stems_dir() / "01_bass.wav").samples, tone(0.8).samples);
    EXPECT_EQ(invocation.recommendation, "1 original, 1 generated");
    EXPECT_EQ(invocation.confidence, 1.0);

    const auto report = nlohmann::json::parse(std::ifstream(config_.reports_dir() / "stem_comparison.json"));
    EXPECT_EQ(report["applied"], true);
    EXPECT_EQ(report["comparisons"][1]["stem_type"], "drums");
    EXPECT_EQ(report["comparisons"][1]["recommendation"], "generated");
}

TEST_F(ChooseStems, ReportsOnlyWithoutApplyAndNothingInADryRun)
{
    original("05_drums.wav", tone(0.2, 1.0, 0.5));
    generated("drums.wav", tone(0.8));

    const auto report_only = run_choose_stems(config_, false);
    EXPECT_FALSE(report_only.first.applied);
    EXPECT_EQ(report_only.second.output_files, Paths{config_.reports_dir() / "stem_comparison.json"});
    EXPECT_FALSE(fs::exists(config_.stems_dir() / "drums.wav"));

    // Removes the report of the first run, so the last check can only see what the dry run
    // creates.
    fs::remove_all(config_.reports_dir());
    config_.dry_run = true;
    const auto dry = run_choose_stems(config_, true);
    // A dry run still lists the copy it would make, but neither the copy nor the report is written
    // or, for the report, listed.
    EXPECT_EQ(dry.second.output_files, Paths{config_.stems_dir() / "drums.wav"});
    EXPECT_FALSE(fs::exists(config_.stems_dir() / "drums.wav"));
    EXPECT_FALSE(fs::exists(config_.reports_dir()));
}

TEST_F(ChooseStems, NoGeneratedStemsGiveAnEmptyReport)
{
    // Without this folder nothing is compared, not even the original drums, though a lone original
    // does get an entry when the folder exists.
    fs::remove_all(config_.generated_stems_dir());
    original("05_drums.wav", tone(0.8));

    const auto [result, invocation] = run_choose_stems(config_, false);

    EXPECT_TRUE(result.comparisons.empty());
    EXPECT_FALSE(invocation.recommendation.has_value());
    EXPECT_FALSE(invocation.confidence.has_value());
    const auto report = nlohmann::json::parse(std::ifstream(config_.reports_dir() / "stem_comparison.json"));
    // The list must be written as an empty array, not as null or a missing key.
    EXPECT_EQ(report["comparisons"], nlohmann::json::array());
}

TEST_F(ChooseStems, UnreadableAudioAndAMissingStemsFolderBecomeTheWarning)
{
    generated("drums.wav", tone(0.8));
    // The generated drums are readable, so the failure comes from the original alone, and it ends
    // the run with one warning.
    std::ofstream(config_.stems_dir() / "05_drums.wav") << "not audio";
    const auto unreadable = run_choose_stems(config_, false);
    EXPECT_THAT(unreadable.second.warnings,
                testing::ElementsAre(testing::StartsWith("choose-stems failed: ")));

    // Now the folder itself is gone, a different failure that must reach the caller in the same
    // form and not as an exception.
    fs::remove_all(config_.stems_dir());
    const auto [result, invocation] = run_choose_stems(config_, false);
    EXPECT_THAT(invocation.warnings, testing::ElementsAre(testing::StartsWith("choose-stems failed: ")));
    EXPECT_TRUE(result.comparisons.empty());
}

} // namespace
} // namespace ferrow::stem_choice
