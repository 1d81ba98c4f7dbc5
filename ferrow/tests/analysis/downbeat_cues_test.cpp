// The cues for beat 1 on small fixtures where each of them decides, and their combination.
#include "analysis/downbeat_cues.hpp"
#include "analysis/downbeat_first_hit.hpp"
#include "analysis/downbeat_harmony.hpp"
#include "dsp/audio_io.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ferrow::downbeat
{
namespace
{
// One set of cues with the phase that has to win and the names, in order, of the cues credited for
// it.
struct CombineCase
{
    const char* name;
    std::vector<Cue> cues;
    std::size_t phase;
    std::vector<std::string> decided_by;
};

// A cue is credited only when its own favourite phase is the winning one. Having given points to
// the winner is not enough.
TEST(Combine, WeighsRescaledCuesAndNamesThoseThatAgree)
{
    // Phases 0 and 2 tie here, and a tie makes the lowest phase the cue's own choice. That is why
    // the kick is not named in the tie case, where phase 2 wins.
    const auto kick_on_1_and_3 = make_cue("kick", {10.0, 2.0, 10.0, 2.0}, 1.0);
    const std::vector<CombineCase> cases{
        {"no cues", {}, 0, {}},
        {"one cue", {make_cue("kick", {1.0, 5.0, 2.0, 1.0}, 1.0)}, 1, {"kick"}},
        // Beat 3 kicked as hard as beat 1: the harmony decides between them.
        {"tie broken", {kick_on_1_and_3, make_cue("harmony", {0.1, 0.0, 0.3, 0.0}, 1.0)}, 2, {"harmony"}},
        // Scale does not matter, only the rank of the phases within a cue.
        {"scale free",
         {make_cue("kick", {1000.0, 0.0, 900.0, 0.0}, 1.0), make_cue("bass", {0.0, 0.0, 0.02, 0.01}, 1.0)},
         2,
         {"bass"}},
        {"weight",
         {make_cue("a", {1.0, 0.0, 0.0, 0.0}, 1.0), make_cue("b", {0.0, 1.0, 0.0, 0.0}, 2.0)},
         1,
         {"b"}},
        {"flat cue adds nothing",
         {make_cue("flat", {3.0, 3.0, 3.0, 3.0}, 5.0), make_cue("kick", {0.0, 0.0, 0.0, 1.0}, 1.0)},
         3,
         {"kick"}},
        {"all flat is phase 0", {make_cue("flat", {3.0, 3.0, 3.0, 3.0}, 5.0)}, 0, {}},
    };
    for (const auto& c : cases)
    {
        const auto estimate = combine(c.cues);
        EXPECT_EQ(estimate.phase, c.phase) << c.name;
        EXPECT_EQ(estimate.decided_by, c.decided_by) << c.name;
        // Cues that lost or were flat stay in the estimate, so a report can still show them.
        EXPECT_EQ(estimate.cues.size(), c.cues.size()) << c.name;
    }
}

// Strength is how far the best phase leads the second best, relative to the best: for 8 and 6 that
// is (8 - 6) / 8 = 0.25. A tie gives 0, and so do scores that are all zero, where there is nothing
// to divide by.
TEST(Cue, OwnChoiceAndStrength)
{
    const auto cue = make_cue("kick", {2.0, 8.0, 4.0, 8.0}, 1.0);
    EXPECT_EQ(cue.phase, 1u); // the lowest of tied phases
    EXPECT_EQ(cue.strength, 0.0);
    EXPECT_DOUBLE_EQ(make_cue("kick", {2.0, 8.0, 4.0, 6.0}, 1.0).strength, 0.25);
    EXPECT_EQ(make_cue("none", {}, 1.0).strength, 0.0);
}

// Beats 0 and 4 give (4 + 2) / 2 = 3 and beats 1 and 5 give 1, while phases 2 and 3 have one beat
// each. Each sum is divided by its own count, so an incomplete last bar does not pull the later
// phases down.
TEST(PhaseMeans, AveragesEveryFourthBeat)
{
    const std::vector<double> per_beat{4.0, 1.0, 2.0, 0.0, 2.0, 1.0};
    EXPECT_EQ(phase_means(per_beat), (PhaseScores{3.0, 1.0, 2.0, 0.0}));
    EXPECT_EQ(phase_means({}), (PhaseScores{}));
}

// The expected value is the index of the first beat about as strong as the song's regular kicks.
// In the pickup case the leading 1 is a tenth of a kick and is passed over; in the intro case
// eight quiet beats are skipped.
TEST(FirstStrongBeat, SkipsPickupsAndIntrosWithoutAFullKick)
{
    struct Case
    {
        const char* name;
        std::vector<double> strength;
        std::optional<std::size_t> first;
    };
    // One kick a bar at 10, snares and hats far weaker.
    const std::vector<Case> cases{
        {"starts on the kick", {10, 1, 0.5, 1, 10, 1, 0.5, 1, 10, 1, 0.5, 1}, 0},
        {"snare pickup", {1, 10, 1, 0.5, 1, 10, 1, 0.5, 1, 10, 1, 0.5, 1}, 1},
        {"hats intro", {0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 10, 1, 1, 1, 10, 1, 1, 1, 10, 1, 1, 1}, 8},
        {"silence", {0, 0, 0, 0}, std::nullopt},
        {"no beats", {}, std::nullopt},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(first_strong_beat(c.strength), c.first) << c.name;
    }
}

// Chords of three sine tones, one chord a bar, the bar starting on beat `bar_phase`.
std::vector<float> chords(int rate, double beat, int beats, int bar_phase)
{
    const std::vector<std::vector<double>> progression{
        {261.6, 329.6, 392.0}, {196.0, 246.9, 293.7}, {220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}};
    std::vector<float> samples(static_cast<std::size_t>(beats * beat * rate), 0.0f);
    for (std::size_t n = 0; n < samples.size(); ++n)
    {
        const double t = static_cast<double>(n) / rate;
        // Adding 4 before subtracting keeps the dividend from going negative, since integer
        // division would round that towards zero. With bar_phase 1, beat 0 gives 3 / 4 = 0 and
        // beat 1 gives 4 / 4 = 1, so the chord changes at beats 1, 5, 9 and so on.
        const int bar = (static_cast<int>(t / beat) + 4 - bar_phase) / 4;
        double sum = 0.0;
        for (const double hz : progression[static_cast<std::size_t>(bar) % progression.size()])
        {
            sum += std::sin(2.0 * std::numbers::pi * hz * t);
        }
        // Three sines sum to at most 3 in size, so the samples stay within 0.3.
        samples[n] = static_cast<float>(0.1 * sum);
    }
    return samples;
}

TEST(PitchChange, LargestWhereTheChordsChange)
{
    const int rate = 22050;
    const double beat = 0.5;
    std::vector<double> beat_times;
    for (int i = 0; i < 24; ++i)
    {
        beat_times.push_back(i * beat);
    }
    // Neither phase is 0, because 0 is also what a flat cue yields and would pass without any
    // change being detected.
    for (const int bar_phase : {1, 2})
    {
        const auto change = pitch_change_at_beats(chords(rate, beat, 24, bar_phase), rate, beat_times);
        ASSERT_EQ(change.size(), beat_times.size());
        // The first beat has no earlier beat to compare with, so its change is zero by definition.
        EXPECT_EQ(change.front(), 0.0);
        EXPECT_EQ(make_cue("harmony", phase_means(change), 1.0).phase, static_cast<std::size_t>(bar_phase));
    }
    // Silence must give exact zeros, not NaN from normalising by an empty spectrum, and the output
    // still has one entry per beat.
    EXPECT_EQ(pitch_change_at_beats(std::vector<float>(rate * 4, 0.0f), rate, beat_times),
              std::vector<double>(beat_times.size(), 0.0));
    EXPECT_EQ(pitch_change_at_beats(chords(rate, beat, 4, 0), rate, std::vector<double>{0.5}),
              std::vector<double>{0.0});
}

// The full mix is streamed through the decimation; the cue must be the one its decoded samples give.
TEST(PitchChange, OfAFileAsOfItsDecodedSamples)
{
    const fixtures::TempDir dir;
    const double beat = 0.5;
    std::vector<double> beat_times;
    for (int i = 0; i < 24; ++i)
    {
        beat_times.push_back(i * beat);
    }
    for (const int rate : {44100, 48000, 8000})
    {
        const std::vector<float> mono = chords(rate, beat, 24, 1);
        fixtures::AudioData stereo{{}, 2, rate};
        for (const float sample : mono)
        {
            stereo.samples.insert(stereo.samples.end(), {sample, -0.5f * sample});
        }
        const auto path = dir.path() / "mix.wav";
        fixtures::write_wav(path, stereo, fixtures::SampleFormat::PCM_24);
        const dsp::MonoAudio decoded = dsp::decode_mono(path);
        EXPECT_EQ(pitch_change_of_file(path, beat_times),
                  pitch_change_at_beats(decoded.samples, decoded.sample_rate, beat_times))
            << rate;
    }
    EXPECT_THROW(pitch_change_of_file(dir.path() / "missing.wav", beat_times), std::runtime_error);

    // Its chroma is only whole once the signal is finished.
    PitchSignal signal(44100);
    signal.push(chords(44100, beat, 4, 0));
    EXPECT_THROW(signal.change_at_beats(beat_times), std::logic_error);
    signal.finish();
    EXPECT_EQ(signal.change_at_beats(beat_times).size(), beat_times.size());
}

} // namespace
} // namespace ferrow::downbeat
