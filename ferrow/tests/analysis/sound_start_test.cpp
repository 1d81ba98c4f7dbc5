// Where the sound starts, in a signal and in a file streamed block by block.
#include "analysis/sound_start.hpp"
#include "dsp/audio_io.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ferrow::bpm_detection
{
namespace
{

constexpr int rate = 44100;

// Silence until `start`, then a tone at `level` that swells to full strength after `loud_at`.
std::vector<float> signal(std::size_t length, std::size_t start, float level, std::size_t loud_at)
{
    std::vector<float> samples(length, 0.0f);
    for (std::size_t i = start; i < length; ++i)
    {
        const float gain = i >= loud_at ? 0.9f : level;
        samples[i] = gain * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    }
    return samples;
}

TEST(SoundStart, FirstFrameReachingOnePercentOfTheLoudest)
{
    EXPECT_FALSE(detect_sound_start({}, rate));
    EXPECT_FALSE(detect_sound_start(std::vector<float>(50000, 0.0f), rate));
    EXPECT_NEAR(*detect_sound_start(signal(90000, 33333, 0.5f, 0), rate), 33333.0 / rate, 1024.0 / rate);
    // A faint lead-in below 1 % of the later peak counts as silence.
    EXPECT_NEAR(*detect_sound_start(signal(90000, 1000, 0.001f, 60000), rate), 60000.0 / rate, 1024.0 / rate);
}

TEST(SoundStart, OfAFileStreamedAsOfItsDecodedSamples)
{
    const fixtures::TempDir dir;
    const std::vector<float> mono = signal(3 * 16384 + 77, 20000, 0.3f, 40000);
    fixtures::AudioData stereo{{}, 2, rate};
    for (const float sample : mono)
    {
        stereo.samples.insert(stereo.samples.end(), {sample, 0.25f * sample});
    }
    for (const auto format : {fixtures::SampleFormat::PCM_16, fixtures::SampleFormat::FLOAT})
    {
        const auto path = dir.path() / "stem.wav";
        fixtures::write_wav(path, stereo, format);
        const dsp::MonoAudio decoded = dsp::decode_mono(path);
        const auto start = scan_sound_start(path);
        ASSERT_TRUE(start);
        EXPECT_EQ(start, detect_sound_start(decoded.samples, decoded.sample_rate));
    }
    EXPECT_THROW(scan_sound_start(dir.path() / "missing.wav"), std::runtime_error);
}

} // namespace
} // namespace ferrow::bpm_detection
