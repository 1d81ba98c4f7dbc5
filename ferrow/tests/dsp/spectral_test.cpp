#include "dsp/chroma.hpp"
#include "dsp/mel.hpp"
#include "dsp/mfcc.hpp"
#include "dsp/spectral_centroid.hpp"
#include "dsp/stft.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

namespace ferrow::dsp
{
namespace
{
// On a tie the lowest bin wins, as max_element returns the first maximum.
std::size_t loudest_bin(std::span<const float> frame)
{
    return static_cast<std::size_t>(std::max_element(frame.begin(), frame.end()) - frame.begin());
}

TEST(Stft, FramesAreCentredWithReflectedEdges)
{
    EXPECT_EQ(stft_frame_count(0, 512), 0u);
    EXPECT_EQ(stft_frame_count(1, 512), 1u);
    // A signal of n samples has 1 + n / hop frames, while an empty one has none.
    EXPECT_EQ(stft_frame_count(1024, 512), 3u);

    const auto window = hann_window(4);
    EXPECT_FLOAT_EQ(window[0], 0.0f);
    EXPECT_FLOAT_EQ(window[2], 1.0f); // periodic: the peak sits at length / 2

    // Frame 0 of [1, 2, 3, 4, 5] with n_fft 4 covers x[-2..1] = [3, 2, 1, 2]: its DC bin is the
    // windowed sum 0 × 3 + 0.5 × 2 + 1 × 1 + 0.5 × 2 = 3.
    const std::vector<float> ramp{1, 2, 3, 4, 5};
    const auto magnitude = stft_magnitude(ramp, {.n_fft = 4, .hop = 2});
    // Five samples with a hop of 2 give 1 + 5 / 2 = 3 frames in integer division.
    ASSERT_EQ(magnitude.frames, 3u);
    EXPECT_FLOAT_EQ(magnitude.at(0, 0), 3.0f);
}

TEST(Stft, SineLandsInItsBinWithParsevalPower)
{
    const double rate = 22050.0;
    // About 430.7 Hz. A frequency exactly on a bin puts the peak there in full, which the
    // magnitude check below relies on.
    const double hz = 40.0 * rate / 2048.0; // exactly bin 40
    const auto power = stft_power(test::sine(hz, rate, 8192, 1.0f), {});
    // Frame 8 is centred on sample 4096 and reaches from 3072 to 5119, clear of both ends.
    const auto middle = power.frame(8);
    EXPECT_EQ(loudest_bin(middle), 40u);
    // A unit sine through a Hann window of 2048: |X| = 2048 × 0.5 / 2 at its bin.
    EXPECT_NEAR(std::sqrt(middle[40]), 512.0, 1.0);
}

TEST(Mel, SlaneyScaleAndAreaNormalisedBands)
{
    EXPECT_DOUBLE_EQ(hz_to_mel(1000.0), 15.0);
    EXPECT_DOUBLE_EQ(hz_to_mel(500.0), 7.5);
    EXPECT_NEAR(mel_to_hz(hz_to_mel(6400.0)), 6400.0, 1e-9);
    EXPECT_NEAR(hz_to_mel(6400.0), 42.0, 1e-9); // 27 mels per factor 6.4 above 1000 Hz

    const double rate = 22050.0;
    const auto bands = mel_filter_bank(rate, {.n_mels = 40, .fmin = 0.0, .fmax = {}, .stft = {}});
    ASSERT_EQ(bands.size(), 40u);
    const double bin_hz = rate / 2048.0;
    for (const std::size_t b : {10u, 25u, 39u})
    {
        // The weights times the bin spacing approximate the area under the band's triangle. The
        // tolerance allows for sampling that triangle at a limited number of bins.
        double area = 0.0;
        for (const float w : bands[b].weights)
        {
            area += static_cast<double>(w) * bin_hz;
        }
        EXPECT_NEAR(area, 1.0, 0.05) << "band " << b;
    }
}

TEST(Mel, NarrowKickBankLeavesBandsEmptyButKeepsThem)
{
    // FFT bins of 2048 samples lie 21.5 Hz apart at 44.1 kHz and 23.4 Hz at 48 kHz, so just nine
    // or eight bins above zero fall below 200 Hz, too few to reach 32 bands.
    for (const double rate : {44100.0, 48000.0})
    {
        const auto bands = mel_filter_bank(rate, {.n_mels = 32, .fmin = 0.0, .fmax = 200.0, .stft = {}});
        ASSERT_EQ(bands.size(), 32u);
        const auto empty =
            std::count_if(bands.begin(), bands.end(), [](const MelBand& b) { return b.weights.empty(); });
        EXPECT_GE(empty, 10) << rate;
        EXPECT_LE(empty, 22) << rate;
    }
}

TEST(Mel, PowerToDbFloorsEightyDecibelsBelowThePeak)
{
    // The peak of 100 is 20 dB, which puts the floor at -60 dB. The 1e-12 would be -120 dB and is
    // raised to it; zero and NaN, which have no usable logarithm, land on the floor too.
    std::vector<float> power{1.0f, 0.01f, 0.0f, 1e-12f, std::nanf(""), 100.0f};
    power_to_db(power);
    EXPECT_FLOAT_EQ(power[0], 0.0f);
    EXPECT_FLOAT_EQ(power[1], -20.0f);
    EXPECT_FLOAT_EQ(power[2], -60.0f);
    EXPECT_FLOAT_EQ(power[3], -60.0f);
    EXPECT_FLOAT_EQ(power[4], -60.0f);
    EXPECT_FLOAT_EQ(power[5], 20.0f);
}

TEST(Mel, PowerToDbOnSeveralThreadsFloorsEveryRunBelowThePeakOfAll)
{
    // Long enough for several runs; the loudest value sits in the last one, the quiet ones and a
    // NaN in the first, so a run floored by its own peak would show.
    std::vector<float> power(300000);
    for (std::size_t i = 0; i < power.size(); ++i)
    {
        power[i] = 1e-4f * static_cast<float>(1 + i % 97);
    }
    power[10] = 1e-12f;
    power[11] = std::nanf("");
    power.back() = 1e4f;
    auto alone = power;
    power_to_db(alone);
    for (const std::size_t workers : {2u, 4u, 7u})
    {
        auto shared = power;
        power_to_db(shared, default_top_db, workers);
        EXPECT_EQ(shared, alone) << workers << " workers";
    }
    EXPECT_FLOAT_EQ(alone.back(), 40.0f);
    EXPECT_FLOAT_EQ(alone[10], -40.0f);
    EXPECT_FLOAT_EQ(alone[11], -40.0f);
    EXPECT_FLOAT_EQ(alone[0], -40.0f) << "10 log10(1e-4) is below the floor too";
}

TEST(Mfcc, ConstantSpectrumHasOnlyTheFirstCoefficient)
{
    // White-ish noise is not constant, so use silence: every band sits at the same floor.
    const std::vector<float> silence(4096, 0.0f);
    const auto coefficients = mfcc(silence, 22050.0);
    ASSERT_EQ(coefficients.bins, 13u);
    ASSERT_EQ(coefficients.frames, 9u);
    // All 128 bands sit at -100 dB. The orthonormal transform divides their sum by √128, leaving
    // -100 × √128, about -1131.4. The higher coefficients are cosine sums over a constant and
    // cancel out.
    EXPECT_NEAR(coefficients.at(0, 0), -100.0 * std::sqrt(128.0), 1e-2);
    for (std::size_t k = 1; k < 13; ++k)
    {
        EXPECT_NEAR(coefficients.at(0, k), 0.0, 1e-3);
    }
}

TEST(Chroma, PitchClassesStartAtCAndFollowTuning)
{
    const double rate = 22050.0;
    const auto a440 = chroma_stft(test::sine(440.0, rate, 22050), rate);
    ASSERT_EQ(a440.bins, 12u);
    EXPECT_EQ(loudest_bin(a440.frame(20)), 9u); // C C# D D# E F F# G G# A
    EXPECT_FLOAT_EQ(a440.at(20, 9), 1.0f);
    EXPECT_EQ(loudest_bin(chroma_stft(test::sine(261.63, rate, 22050), rate).frame(20)), 0u);

    // A quarter tone sharp of A: the tuning estimate follows, so the note stays an A.
    const auto sharp = test::sine(440.0 * std::pow(2.0, 0.25 / 12.0), rate, 22050);
    EXPECT_NEAR(estimate_tuning(stft_power(sharp, {}), rate), 0.25, 0.05);
    EXPECT_EQ(loudest_bin(chroma_stft(sharp, rate).frame(20)), 9u);
    EXPECT_DOUBLE_EQ(estimate_tuning(stft_power(std::vector<float>(4096, 0.0f), {}), rate), 0.0);

    // A known tuning takes each frame as it comes, an estimated one keeps the spectrogram first:
    // the same chroma either way, also for a signal shorter than a frame.
    const std::vector<float> short_signal(sharp.begin(), sharp.begin() + 300);
    for (const auto* signal : {&sharp, &short_signal})
    {
        const double tuning = estimate_tuning(stft_power(*signal, {}), rate);
        const auto given = chroma_stft(*signal, rate, {}, tuning);
        const auto estimated = chroma_stft(*signal, rate);
        EXPECT_EQ(given.frames, estimated.frames);
        EXPECT_EQ(given.values, estimated.values) << signal->size() << " samples";
    }
}

TEST(ChromaStream, GivesTheChromaOfTheWholeSignalForAnyBlocks)
{
    const double rate = 11025.0;
    const StftConfig config{.n_fft = 1024, .hop = 512, .lead_in = 0};
    const auto chord = [&](std::size_t count)
    {
        auto samples = test::sine(220.0, rate, count);
        const auto fifth = test::sine(329.63, rate, count, 0.3f);
        std::transform(samples.begin(), samples.end(), fifth.begin(), samples.begin(), std::plus<>());
        return samples;
    };
    // Lengths around a frame and a hop, and one of many frames; blocks from one sample to more
    // than the signal.
    for (const std::size_t length : {1u, 300u, 1024u, 1537u, 40000u})
    {
        const auto samples = chord(length);
        const auto whole = chroma_stft(samples, rate, config, 0.0);
        for (const std::size_t block : {1u, 333u, 4096u, 50000u})
        {
            ChromaStream stream(rate, config, 0.0);
            for (std::size_t at = 0; at < samples.size(); at += block)
            {
                stream.push(
                    std::span<const float>(samples).subspan(at, std::min(block, samples.size() - at)));
            }
            const auto streamed = stream.finish();
            EXPECT_EQ(streamed.frames, whole.frames) << length << " samples in blocks of " << block;
            EXPECT_EQ(streamed.bins, 12u);
            EXPECT_EQ(streamed.values, whole.values) << length << " samples in blocks of " << block;
        }
    }
    EXPECT_EQ(ChromaStream(rate, config, 0.0).finish().frames, 0u);
}

TEST(SpectralCentroid, SineSitsAtItsFrequencySilenceAtZero)
{
    const double rate = 22050.0;
    const auto centroid = spectral_centroid(test::sine(1000.0, rate, 8192), rate);
    EXPECT_NEAR(centroid[8], 1000.0, 15.0);
    // With no energy there is nothing to weight the frequencies by, and the centroid is 0 rather
    // than 0 / 0.
    EXPECT_FLOAT_EQ(spectral_centroid(std::vector<float>(2048, 0.0f), rate)[1], 0.0f);
}

} // namespace
} // namespace ferrow::dsp
