#include "export/sampler/clip_measures.hpp"

#include "dsp/similarity.hpp"
#include "export/sampler/stem_features.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <tuple>
#include <vector>

namespace ferrow::sampler
{
namespace
{

double length_of(const std::vector<float>& v)
{
    return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0, std::plus<>(),
                                        [](float a, float b) { return double(a) * double(b); }));
}

TEST(ClipMeasures, SliceRoundsHalvesToEvenAndClampsToTheSignal)
{
    // 100 samples at 10 Hz: sample i is at i / 10 s.
    const std::tuple<double, double, std::size_t, std::size_t> cases[] = {
        {0.25, 0.35, 2, 4},     // 2.5 → 2, 3.5 → 4
        {-1.0, 0.5, 0, 5},      // clamped at the start
        {9.0, 12.0, 90, 100},   // clamped at the end
        {11.0, 12.0, 100, 100}, // past the end: empty
        {0.5, 0.2, 5, 5},       // the end never before the start
    };
    for (const auto& [start, end, first, last] : cases)
    {
        const SampleRange range = slice_range(100, 10, start, end);
        EXPECT_EQ(range.first, first) << start;
        EXPECT_EQ(range.last, last) << start << ".." << end;
    }
}

TEST(ClipMeasures, LevelsOfSamples)
{
    EXPECT_EQ(rms({}), 0.0);
    EXPECT_EQ(peak_level({}), 0.0);
    const std::vector<float> square = {0.5f, -0.5f, 0.5f, -0.5f};
    EXPECT_DOUBLE_EQ(rms(square), 0.5);
    const std::vector<float> mixed = {0.1f, -0.8f, 0.3f};
    EXPECT_FLOAT_EQ(static_cast<float>(peak_level(mixed)), 0.8f);
}

TEST(ClipMeasures, WaveformPreviewChunksAndNormalises)
{
    // 50 samples: the first two of the 48 chunks hold two samples, the rest one.
    std::vector<float> samples(50, 0.0f);
    samples[1] = -0.8f;    // chunk 0 (samples 0, 1)
    samples[3] = 0.4f;     // chunk 1 (samples 2, 3)
    samples[4] = 0.2f;     // chunk 2 (sample 4)
    samples[49] = 0.1234f; // chunk 47
    const auto preview = waveform_preview(samples);
    ASSERT_EQ(preview.size(), 48u);
    EXPECT_DOUBLE_EQ(preview[0], 1.0);
    EXPECT_DOUBLE_EQ(preview[1], 0.5);
    EXPECT_DOUBLE_EQ(preview[2], 0.25);
    EXPECT_DOUBLE_EQ(preview[3], 0.0);
    EXPECT_DOUBLE_EQ(preview[47], 0.154) << "0.1234 / 0.8 rounded to 3 decimals";

    // Fewer samples than points: the chunks past the samples are empty.
    const std::vector<float> three = {0.2f, 0.4f, 0.1f};
    const auto short_preview = waveform_preview(three);
    EXPECT_DOUBLE_EQ(short_preview[1], 1.0);
    EXPECT_DOUBLE_EQ(short_preview[3], 0.0);

    EXPECT_EQ(waveform_preview({}), std::vector<double>(48, 0.0));
    EXPECT_EQ(waveform_preview(std::vector<float>(100, 1e-9f)), std::vector<double>(48, 0.0));
}

TEST(ClipMeasures, UnitVectors)
{
    const std::vector<double> values = {3.0, 4.0};
    EXPECT_EQ(unit_vector(values), (std::vector<float>{0.6f, 0.8f}));
    const std::vector<double> tiny = {1e-9, 0.0};
    EXPECT_EQ(unit_vector(tiny), (std::vector<float>{1e-9f, 0.0f})) << "too short to divide";
}

TEST(ClipMeasures, SpectralFluxRisesWithChange)
{
    EXPECT_EQ(spectral_flux(std::vector<float>(63, 0.5f)), 0.0);
    // Magnitudes are unscaled, so flux grows with level: a steady quiet tone stays below the 0.04 that
    // fills of melodic stems need.
    EXPECT_LT(spectral_flux(test_signals::sine(1.0, 22050, 440.0, 0.05f)), 0.04);
    const double flux = spectral_flux(test_signals::clicks(1.0, 22050, 480.0));
    EXPECT_GT(flux, 0.04);
    EXPECT_LE(flux, 1.0);
}

TEST(ClipMeasures, OnsetDensityPerHalfBeat)
{
    EXPECT_DOUBLE_EQ(onset_density(4, 4.0), 0.5);
    EXPECT_DOUBLE_EQ(onset_density(1, 0.5), 0.5) << "lengths count as at least one beat";
    EXPECT_DOUBLE_EQ(onset_density(40, 4.0), 1.0);
}

TEST(StemFeatures, LoudnessAndOnsetsOfStretches)
{
    constexpr int rate = 22050;
    const auto samples = test_signals::clicks(8.0, rate, 120.0);
    const StemFeatures features(samples, rate);
    for (const auto& [start, end] : {std::pair{0.0, 8.0}, {1.0, 1.3}, {0.9999, 3.0001}, {7.99, 8.0}})
    {
        const SampleRange range = features.slice(start, end);
        EXPECT_NEAR(features.rms(range), rms(features.samples(range)), 1e-9) << start;
    }
    // Four clicks in two seconds, the first on the stretch's first frame.
    EXPECT_EQ(features.onset_count(features.slice(2.0 - 0.1, 4.0 - 0.1)), 4u);
    EXPECT_EQ(features.onset_count({}), 0u);

    // The click at 0 is already sounding in the first frames, so no rise marks it.
    const auto onsets = features.backtracked_onsets(3);
    ASSERT_EQ(onsets.size(), 15u);
    for (std::size_t i = 0; i < onsets.size(); ++i)
    {
        EXPECT_NEAR(onsets[i], 0.5 * static_cast<double>(i + 1), 0.05) << i;
    }
}

TEST(StemFeatures, FingerprintsAreUnitLengthAndTellSoundsApart)
{
    constexpr int rate = 22050;
    auto samples = test_signals::clicks(4.0, rate, 120.0);
    const auto tone = test_signals::sine(4.0, rate, 330.0, 0.5f);
    samples.insert(samples.end(), tone.begin(), tone.end());
    const StemFeatures features(samples, rate);

    const auto first_bar = features.fingerprint(features.slice(0.0, 2.0));
    const auto second_bar = features.fingerprint(features.slice(2.0, 4.0));
    const auto tone_bar = features.fingerprint(features.slice(5.0, 7.0));
    ASSERT_EQ(first_bar.size(), 38u);
    EXPECT_NEAR(length_of(first_bar), 1.0, 1e-6);
    EXPECT_NEAR(length_of(tone_bar), 1.0, 1e-6);
    EXPECT_GT(dsp::cosine_similarity(first_bar, second_bar), 0.99);
    EXPECT_LT(dsp::cosine_similarity(first_bar, tone_bar), 0.965);

    EXPECT_EQ(features.fingerprint({100, 131}), std::vector<float>(32, 0.0f));
    EXPECT_EQ(features.fingerprint({100, 132}).size(), 38u) << "32 samples are enough";
}

} // namespace
} // namespace ferrow::sampler
