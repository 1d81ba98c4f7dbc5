/*
 * Checks the path from audio samples to onset frames: mel frames become a flux envelope, peaks are
 * picked from it, and each peak may be moved back to the preceding minimum. Synthetic drum hits at
 * known times supply the truth, and small hand-written arrays pin the exact rules of the flux,
 * peak and backtracking steps. Frame indices assume a hop of 512 samples, so times and frames
 * compare directly through the shared rate constants.
 */
#include "dsp/onset.hpp"
#include "dsp/peaks.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ferrow::dsp
{
namespace
{
constexpr double rate = 22050.0;
constexpr double frames_per_second = rate / 512.0;

std::size_t frame_of(double seconds)
{
    // Rounds to the nearest frame: 0.5 s × 43.07 frames per second = 21.53, so frame 22.
    return static_cast<std::size_t>(std::llround(seconds * frames_per_second));
}

TEST(PositiveFlux, AveragesRisesAndNeedsTwoFrames)
{
    FrameMatrix frames(3, 2);
    // Values are stored frame by frame: [0, 4], [2, 2], [3, 6]. Falls count as zero, so the first
    // step gives (2 + 0) / 2 = 1 and the second (1 + 4) / 2 = 2.5.
    frames.values = {0, 4, 2, 2, 3, 6};
    EXPECT_EQ(positive_flux(frames), (std::vector<float>{1.0f, 2.5f}));
    EXPECT_TRUE(positive_flux(FrameMatrix(1, 4)).empty());
    EXPECT_TRUE(positive_flux(FrameMatrix()).empty());
}

TEST(OnsetStrength, PeaksOnHitsAndKeepsOneValuePerFrame)
{
    const std::vector<double> times{0.5, 1.25, 2.0};
    const auto envelope = onset_strength(test::hits_at(times, rate, 3.0), rate);
    // Three seconds are 66150 samples, giving 1 + 129 = 130 frames.
    ASSERT_EQ(envelope.size(), 1 + static_cast<std::size_t>(3.0 * rate) / 512);
    EXPECT_EQ(envelope[0], 0.0f);
    for (const double time : times)
    {
        const std::size_t expected = frame_of(time);
        // Nine frames centred on the expected one, for example 18 to 26 around frame 22. The start
        // is unsigned, so a hit must lie at least four frames into the signal.
        const auto window = std::span(envelope).subspan(expected - 4, 9);
        const auto peak =
            static_cast<std::size_t>(std::max_element(window.begin(), window.end()) - window.begin());
        EXPECT_NEAR(static_cast<double>(expected - 4 + peak), static_cast<double>(expected), 1.0) << time;
    }
}

TEST(OnsetStrength, LeadInLetsAHitAtTheStartRiseOutOfSilence)
{
    const std::vector<double> times{0.0, 1.0};
    const auto samples = test::hits_at(times, rate, 2.0);
    MelConfig with_lead_in;
    // The default configuration and this one differ in the lead-in alone, so any difference
    // between the envelopes comes from it.
    with_lead_in.stft.lead_in = 4;
    const auto plain = onset_strength(samples, rate);
    const auto led_in = onset_strength(samples, rate, with_lead_in);
    ASSERT_EQ(led_in.size(), plain.size());
    const auto start_peak = [](const std::vector<float>& e)
    { return *std::max_element(e.begin(), e.begin() + 4); };
    // The hit at 1.0 s falls at frame 43 and serves as the yardstick for the one at the start.
    const float later_hit = *std::max_element(plain.begin() + 40, plain.begin() + 50);
    EXPECT_LT(start_peak(plain), 0.1f * later_hit); // the mirrored start hides the hit
    EXPECT_GT(start_peak(led_in), 0.5f * later_hit);
    // Away from the start both read the same frames.
    EXPECT_FLOAT_EQ(led_in[45], plain[45]);
}

TEST(OnsetStrength, DegenerateInputsGiveZeros)
{
    EXPECT_TRUE(onset_strength({}, rate).empty());
    // 100 samples make a single frame, which has no predecessor to rise from, so its strength is
    // zero.
    const std::vector<float> one_frame(100, 0.3f);
    EXPECT_EQ(onset_strength(one_frame, rate), std::vector<float>(1, 0.0f));
    // Reflected edges continue a constant signal unchanged, so no frame rises over the one before,
    // not even at the ends.
    const std::vector<float> dc(22050, 0.25f);
    const auto flat = onset_strength(dc, rate);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](float v) { return v == 0.0f; }));
}

TEST(OnsetStrength, KickBankAveragesOverEveryBand)
{
    // Only half of the 32 bands below 200 Hz catch an FFT bin at 44.1 kHz; empty bands still count,
    // so the envelope is the full-bank mean rather than the mean of the live bands.
    const std::vector<double> times{0.5};
    const auto kick = test::hits_at(times, 44100.0, 1.0);
    const MelConfig narrow{.n_mels = 32, .fmin = 0.0, .fmax = 200.0, .stft = {}};
    const auto envelope = onset_strength(kick, 44100.0, narrow);
    const auto bands = mel_filter_bank(44100.0, narrow);
    const auto live =
        std::count_if(bands.begin(), bands.end(), [](const MelBand& b) { return !b.weights.empty(); });

    auto mel = mel_spectrogram(kick, 44100.0, narrow);
    power_to_db(mel.values);
    const auto flux = positive_flux(mel);
    // The hit at 0.5 s lies at 22050 / 512 = frame 43.07. Here envelope[45] holds the rise from
    // mel frame 43 to 44, which is flux[43], because flux[i] compares frame i with frame i + 1.
    const std::size_t t = 45;
    double live_sum = 0.0;
    for (std::size_t b = 0; b < 32; ++b)
    {
        // An empty band holds the same floor in both frames and adds nothing to the sum, yet the
        // division below is still by 32.
        live_sum += static_cast<double>(std::max(0.0f, mel.at(t - 1, b) - mel.at(t - 2, b)));
    }
    EXPECT_LT(live, 32);
    EXPECT_NEAR(envelope[t], live_sum / 32.0, 1e-4);
    EXPECT_FLOAT_EQ(envelope[t], flux[t - 2]);
}

TEST(PeakPick, MaximumMeanAndWaitRules)
{
    const std::vector<float> x{0, 1, 0, 0, 3, 2.9f, 0, 0, 0.1f, 0, 2, 0};
    // The post ranges exclude their end. At index 1 the mean covers 0 to 3, so 0.25 + 0.5 = 0.75
    // is below the value 1; including index 4 would raise the threshold to 1.3 and lose the peak.
    const PeakPickConfig config{
        .pre_max = 1, .post_max = 2, .pre_avg = 2, .post_avg = 3, .delta = 0.5f, .wait = 2};
    // 1: a maximum well above its neighbourhood; 4: the larger of a pair; 8: too weak for the mean;
    // 10 is a peak, and far enough from 4.
    EXPECT_EQ(peak_pick(x, config), (std::vector<std::size_t>{1, 4, 10}));
    const PeakPickConfig patient{
        .pre_max = 1, .post_max = 2, .pre_avg = 2, .post_avg = 3, .delta = 0.5f, .wait = 6};
    // Index 4 comes three frames after the peak at 1 and is dropped by the wait of 6; index 10
    // comes nine frames after it and stays.
    EXPECT_EQ(peak_pick(x, patient), (std::vector<std::size_t>{1, 10}));
    EXPECT_TRUE(peak_pick(std::vector<float>(5, 0.0f), config).empty());
}

TEST(DetectOnsets, FindsHitsAndBacktracksToTheRise)
{
    const std::vector<double> times{0.3, 0.9, 1.5, 2.1};
    const auto envelope = onset_strength(test::hits_at(times, rate, 2.5), rate);
    const auto picking = default_onset_picking(rate, 512);
    // As post ranges exclude their end, 4 before and 5 after average nine frames centred on the
    // candidate.
    EXPECT_EQ(picking.pre_max, 1u);
    EXPECT_EQ(picking.pre_avg, 4u);
    EXPECT_EQ(picking.post_avg, 5u);

    const auto onsets = detect_onsets(envelope, picking, false);
    const auto backtracked = detect_onsets(envelope, picking, true);
    // Equal sizes are asserted because the loop below indexes both results by hit.
    ASSERT_EQ(onsets.size(), times.size());
    ASSERT_EQ(backtracked.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        EXPECT_NEAR(static_cast<double>(onsets[i]), static_cast<double>(frame_of(times[i])), 1.0);
        EXPECT_LE(backtracked[i], onsets[i]);
        // The allowance is added on the left since subtracting it from an unsigned frame number
        // could wrap.
        EXPECT_GE(backtracked[i] + 4, onsets[i]);
    }
    EXPECT_TRUE(detect_onsets(std::vector<float>(50, 0.0f), picking, true).empty());
    // A non-finite value makes the whole envelope unusable, so the result is empty.
    EXPECT_TRUE(detect_onsets(std::vector<float>{0.0f, INFINITY, 1.0f}, picking, true).empty());
}

TEST(BacktrackToMinima, LatestMinimumAtOrBeforeEachEvent)
{
    const std::vector<float> energy{3, 1, 2, 5, 4, 4, 6, 1};
    // Minima: 1 (1 < 2), 5 (4 <= 4 < 6); index 4 is not one (4 is not < 4).
    const std::vector<std::size_t> events{0, 3, 5, 6, 7};
    // Event 0 has no minimum at or before it and gives 0. Event 7 goes back to 5, since the last
    // sample has no right neighbour and does not count as a minimum.
    EXPECT_EQ(backtrack_to_minima(events, energy), (std::vector<std::size_t>{0, 1, 5, 5, 5}));
}

} // namespace
} // namespace ferrow::dsp
