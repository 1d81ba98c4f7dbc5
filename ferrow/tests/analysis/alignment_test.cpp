#include "analysis/alignment.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace ferrow::alignment
{
namespace
{
namespace fs = std::filesystem;
using models::BPMResult;

// Two beats one period apart stand for the whole beat list: at 120 BPM and a downbeat of 0.5 s
// they lie at 0.5 s and 1.0 s.
BPMResult analysed(double bpm, double downbeat, double leading_silence = 0.0)
{
    BPMResult result;
    result.bpm = bpm;
    result.confidence = 0.8;
    result.beat_times = {downbeat, downbeat + 60.0 / bpm};
    result.downbeat_time = downbeat;
    result.onset_times = {downbeat};
    result.leading_silence = leading_silence;
    return result;
}

TEST(ComputeAlignment, OffsetSamplesRoundTiesToEven)
{
    const auto alignment = compute_alignment(analysed(120.0, 0.5));
    // With no rate given, 0.5 s becomes 24000 samples, which implies 48000 Hz; a beat at 120 BPM
    // also lasts 0.5 s, hence the second 24000.
    EXPECT_EQ(alignment, (models::AlignmentResult{0.5, 24000, 120.0, 24000.0}));
    // A rate of 2 Hz makes exact ties: 1.25 s is 2.5 samples and goes down to 2, while 1.75 s
    // below is 3.5 and goes up to 4.
    EXPECT_EQ(compute_alignment(analysed(120.0, 1.25), 2).offset_samples, 2);
    EXPECT_EQ(compute_alignment(analysed(120.0, 1.75), 2).offset_samples, 4);
    // A beat at 90 BPM lasts two thirds of a second, and two thirds of 44100 is 29400.
    EXPECT_EQ(compute_alignment(analysed(90.0, 0.0), 44100).samples_per_beat, 29400.0);
    // A tempo of 0 has no beat length, so it must be refused and not divided by.
    EXPECT_THROW(compute_alignment(analysed(0.0, 0.0)), std::invalid_argument);
}

struct AdjustCase
{
    const char* name;
    std::int64_t beat_offset;
    std::optional<double> bpm_override;
    bool snap;
    double detected_bpm;
    double expected_bpm;
    double expected_downbeat;
    // The detected tempo that a manual one replaced; empty when none was given.
    std::optional<double> overridden;
    // The tempo before snapping, set only when snapping changed it.
    std::optional<double> snapped;
};

TEST(AdjustTempo, NudgeThenOverrideOrSnap)
{
    // All cases start from a downbeat at 1.0 s. Three beats earlier at 120 BPM would be -0.5 s, so
    // the result is held at 0. In "manual tempo wins over snap" the downbeat moves by 0.5 s, a
    // beat of the detected 120 BPM; a beat at the manual 100 BPM would be 0.6 s, so the nudge has
    // to come before the override.
    const std::vector<AdjustCase> cases{
        {"nothing asked", 0, {}, false, 127.96, 127.96, 1.0, {}, {}},
        {"one beat earlier", -1, {}, false, 120.0, 120.0, 0.5, {}, {}},
        {"never before 0 s", -3, {}, false, 120.0, 120.0, 0.0, {}, {}},
        {"two beats later", 2, {}, false, 120.0, 120.0, 2.0, {}, {}},
        {"manual tempo", 0, 100.0, false, 127.96, 100.0, 1.0, 127.96, {}},
        {"manual tempo wins over snap", -1, 100.0, true, 120.0, 100.0, 0.5, 120.0, {}},
        {"snap up", 0, {}, true, 127.96, 128.0, 1.0, {}, 127.96},
        {"snap ties to even", 0, {}, true, 120.5, 120.0, 1.0, {}, 120.5},
        {"snap without change", 0, {}, true, 121.0, 121.0, 1.0, {}, {}},
    };
    for (const auto& c : cases)
    {
        config::TavrinPrepConfig config;
        config.beat_offset = c.beat_offset;
        config.bpm_override = c.bpm_override;
        config.snap_bpm = c.snap;
        const auto detected = analysed(c.detected_bpm, 1.0, 0.3);
        const auto adjusted = adjust_tempo(detected, config);
        EXPECT_EQ(adjusted.result.bpm, c.expected_bpm) << c.name;
        EXPECT_DOUBLE_EQ(adjusted.result.downbeat_time, c.expected_downbeat) << c.name;
        EXPECT_EQ(adjusted.downbeat_shifted, c.beat_offset != 0) << c.name;
        EXPECT_EQ(adjusted.overridden_bpm, c.overridden) << c.name;
        EXPECT_EQ(adjusted.snapped_bpm, c.snapped) << c.name;
        // Only the downbeat and tempo are adjusted; the detected beats stay as they were, even
        // after a nudge.
        EXPECT_EQ(adjusted.result.beat_times, detected.beat_times) << c.name;
        EXPECT_EQ(adjusted.result.leading_silence, detected.leading_silence) << c.name;
    }
}

// Each test gets its own folder, and the start times are chosen so that the result shows which
// file or value decided the offset.
class TrimOffset : public testing::Test
{
protected:
    // A stereo 48 kHz file that is silent until `start` seconds, then a steady tone.
    models::DiscoveredFile stem(const std::string& name, double start, double duration = 1.0)
    {
        const int rate = 48000;
        fixtures::AudioData audio{{}, 2, rate};
        const auto frames = static_cast<std::size_t>(duration * rate);
        for (std::size_t n = 0; n < frames; ++n)
        {
            const double t = static_cast<double>(n) / rate;
            const auto sample = static_cast<float>(t >= start ? 0.3 * std::sin(2000.0 * t) : 0.0);
            audio.samples.push_back(sample);
            // Pushed twice, once for each of the two interleaved channels.
            audio.samples.push_back(sample);
        }
        models::DiscoveredFile file;
        file.path = dir_.path() / name;
        file.role = models::FileRole::AUDIO_STEM;
        fixtures::write_wav(file.path, audio, fixtures::SampleFormat::FLOAT);
        return file;
    }

    // The downbeat of 0.9 s and leading silence of 0.123 s differ from every start time used, so a
    // result equal to either tells where it came from. An empty `start` means the source held no
    // sound.
    static bpm_detection::RhythmAnalysis analysis_of(const models::DiscoveredFile& source,
                                                     std::optional<double> start)
    {
        return {analysed(120.0, 0.9, 0.123), source.path, start, std::nullopt, {}};
    }

    fixtures::TempDir dir_;
};

TEST_F(TrimOffset, ModesOtherThanSilence)
{
    models::ProjectInventory inventory;
    inventory.stems = {stem("1 Drums.wav", 0.2)};
    const auto analysis = analysis_of(inventory.stems[0], 0.2);
    config::TavrinPrepConfig config;
    config.align_mode = "downbeat";
    EXPECT_EQ(choose_trim_offset(config, inventory, analysis), 0.9);
    // Without an analysis there is no downbeat to trim to, so nothing is trimmed.
    EXPECT_EQ(choose_trim_offset(config, inventory, std::nullopt), 0.0);
    config.align_mode = "none";
    EXPECT_EQ(choose_trim_offset(config, inventory, analysis), 0.0);
    config.align_mode = "downbeat";
    // Switching this off wins over the "downbeat" mode.
    config.align_downbeat = false;
    EXPECT_EQ(choose_trim_offset(config, inventory, analysis), 0.0);
}

TEST_F(TrimOffset, SilenceSharedByEveryFile)
{
    models::ProjectInventory inventory;
    inventory.stems = {stem("1 Drums.wav", 0.35), stem("2 Bass.wav", 0.20)};
    inventory.full_mix = stem("0 Song.wav", 0.21);
    config::TavrinPrepConfig config;
    // A mode that is neither "downbeat" nor "none" trims the shared silence.
    config.align_mode = "anything else";
    const double offset = choose_trim_offset(config, inventory, std::nullopt);
    // The bass sounds first, at 0.20 s, and a later offset would cut into it. The offset may be up
    // to 1024 samples early, about 21 ms at 48 kHz.
    EXPECT_LE(offset, 0.20);
    EXPECT_GE(offset, 0.20 - 1024.0 / 48000.0);
}

TEST_F(TrimOffset, TheAnalysedSourceIsNotDecodedAgain)
{
    models::ProjectInventory inventory;
    models::DiscoveredFile drums;
    drums.path = dir_.path() / "gone.wav"; // would fail to decode
    inventory.stems = {drums, stem("2 Bass.wav", 0.3)};
    config::TavrinPrepConfig config;
    // The start known from the analysis, 0.1 s, comes before the bass at 0.3 s and is returned
    // exactly.
    EXPECT_EQ(choose_trim_offset(config, inventory, analysis_of(drums, 0.1)), 0.1);
    // A silent source is passed over like any silent file.
    const double bass_only = choose_trim_offset(config, inventory, analysis_of(drums, std::nullopt));
    // The bass alone decides now. A value near 0.3 and not the fallback of 0.123 also shows that
    // the absent file was not opened.
    EXPECT_NEAR(bass_only, 0.3, 1024.0 / 48000.0);
}

TEST_F(TrimOffset, FallsBackToTheAnalysedLeadingSilence)
{
    models::ProjectInventory inventory;
    // The tone would start at 2.0 s, but the file ends after 1.0 s.
    inventory.stems = {stem("1 Drums.wav", 2.0, 1.0)}; // silent throughout
    config::TavrinPrepConfig config;
    const auto analysis = analysis_of(inventory.stems[0], std::nullopt);
    // No file has any sound to measure, so the analysed leading silence is used, or 0 when there
    // is no analysis either.
    EXPECT_EQ(choose_trim_offset(config, inventory, analysis), 0.123);
    EXPECT_EQ(choose_trim_offset(config, inventory, std::nullopt), 0.0);

    models::DiscoveredFile broken;
    broken.path = dir_.path() / "broken.wav";
    std::ofstream(broken.path) << "not audio";
    inventory.stems.push_back(stem("2 Bass.wav", 0.1));
    inventory.full_mix = broken;
    // One file that cannot be decoded is enough for the fallback, although the bass has a clear
    // start at 0.1 s.
    EXPECT_EQ(choose_trim_offset(config, inventory, analysis), 0.123);
}

// The conversions start before the tempo is known only when the trim cannot depend on it: it must
// then be the trim the analysis would have led to, and otherwise there must be none.
TEST_F(TrimOffset, KnownBeforeTheTempoOnlyWhenTheAnalysisCannotChangeIt)
{
    models::ProjectInventory sounding;
    sounding.stems = {stem("1 Drums.wav", 0.35), stem("2 Bass.wav", 0.20)};
    sounding.full_mix = stem("0 Song.wav", 0.21);
    models::ProjectInventory silent;
    silent.stems = {stem("3 Keys.wav", 2.0, 1.0)};
    models::ProjectInventory broken = sounding;
    broken.stems.push_back({});
    broken.stems.back().path = dir_.path() / "gone.wav";

    struct Case
    {
        const char* name;
        const models::ProjectInventory& inventory;
        std::string mode;
        bool align = true;
        bool known = true;
    };
    const Case cases[] = {
        {"silence shared by every file", sounding, "silence"},
        {"alignment off", sounding, "silence", false},
        {"no alignment", sounding, "none"},
        {"beat 1 needs the tempo", sounding, "downbeat", true, false},
        {"no file has sound: the analysis's leading silence", silent, "silence", true, false},
        {"an unreadable file: the analysis's leading silence", broken, "silence", true, false},
    };
    for (const Case& test : cases)
    {
        config::TavrinPrepConfig config;
        config.align_mode = test.mode;
        config.align_downbeat = test.align;
        const auto early = trim_before_tempo(
            config, bpm_detection::read_song(test.inventory, trim_needs_every_file(config)));
        ASSERT_EQ(early.has_value(), test.known) << test.name;
        if (early)
        {
            EXPECT_EQ(*early, choose_trim_offset(config, test.inventory, std::nullopt)) << test.name;
            const auto analysis = analysis_of(test.inventory.stems[0], 0.9);
            EXPECT_EQ(*early, choose_trim_offset(config, test.inventory, analysis)) << test.name;
        }
    }
}

} // namespace
} // namespace ferrow::alignment
