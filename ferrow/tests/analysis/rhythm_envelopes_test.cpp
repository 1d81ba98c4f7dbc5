// The tempo analysis streams its source file; what it reads must be what the decoded samples give.
#include "analysis/rhythm_envelopes.hpp"
#include "dsp/audio_io.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ferrow::bpm_detection
{
namespace
{

// Kicks and hats on a beat grid after `silence` seconds, stereo.
fixtures::AudioData groove(int rate, double seconds, double silence)
{
    fixtures::AudioData audio{{}, 2, rate};
    std::uint32_t noise = 7;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t n = 0; n < frames; ++n)
    {
        const double t = static_cast<double>(n) / rate - silence;
        double sample = 0.0;
        if (t >= 0.0)
        {
            const double in_beat = std::fmod(t, 0.5);
            noise = noise * 1664525u + 1013904223u;
            sample = 0.8 * std::exp(-in_beat * 30.0) * std::sin(2.0 * M_PI * 60.0 * in_beat) +
                     0.2 * std::exp(-std::fmod(t, 0.25) * 200.0) *
                         (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        }
        audio.samples.insert(audio.samples.end(),
                             {static_cast<float>(sample), static_cast<float>(0.5 * sample)});
    }
    return audio;
}

TEST(SourceSignal, StreamedFromTheFileAsFromItsDecodedSamples)
{
    const fixtures::TempDir dir;
    struct Case
    {
        int rate;
        double seconds;
        double silence;
        fixtures::SampleFormat format;
    };
    const Case cases[] = {
        {44100, 6.0, 0.0, fixtures::SampleFormat::PCM_24},
        {48000, 5.0, 1.3, fixtures::SampleFormat::FLOAT},
        {22050, 0.02, 0.0, fixtures::SampleFormat::PCM_16}, // shorter than one block and one window
    };
    for (const Case& test : cases)
    {
        const auto path = dir.path() / "drums.wav";
        fixtures::write_wav(path, groove(test.rate, test.seconds, test.silence), test.format);
        const dsp::MonoAudio decoded = dsp::decode_mono(path);
        const SourceSignal whole = read_source_signal(decoded.samples, decoded.sample_rate);
        const SourceSignal streamed = stream_source_signal(path, true);
        EXPECT_EQ(streamed.sample_rate, test.rate);
        EXPECT_EQ(streamed.sound_start, whole.sound_start) << test.rate;
        EXPECT_FALSE(whole.envelopes.onsets.empty()) << test.rate;
        EXPECT_EQ(streamed.envelopes.onsets, whole.envelopes.onsets) << test.rate;
        EXPECT_EQ(streamed.envelopes.kicks, whole.envelopes.kicks) << test.rate;
        EXPECT_EQ(streamed.envelopes.kick_energy, whole.envelopes.kick_energy) << test.rate;
        // A full mix as the rhythm source also gives its harmony cue from the same pass.
        const std::vector<double> beats = {0.0, 0.5, 1.0, 1.5, 2.0, 2.5};
        ASSERT_TRUE(streamed.pitch);
        EXPECT_EQ(streamed.pitch->change_at_beats(beats),
                  downbeat::pitch_change_at_beats(decoded.samples, decoded.sample_rate, beats))
            << test.rate;
        EXPECT_FALSE(stream_source_signal(path).pitch);
    }
    EXPECT_THROW(stream_source_signal(dir.path() / "missing.wav"), std::runtime_error);
}

} // namespace
} // namespace ferrow::bpm_detection
