#include "export/sampler/clip_audio.hpp"

#include "fixtures/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ferrow::sampler
{
namespace
{

// A stereo stem whose left channel holds `level` and right channel −`level` on every frame.
ClipAudio steady(float level, std::size_t frames, int rate = 48000)
{
    ClipAudio stem{{}, 2, rate};
    for (std::size_t i = 0; i < frames; ++i)
        stem.samples.insert(stem.samples.end(), {level, -level});
    return stem;
}

// What the export does with a stem on disk, on one in memory: the clip's frames, shaped.
ClipAudio cut_clip(const ClipAudio& stem, double start_seconds, double end_seconds)
{
    // Throws when the start lies at or past the stem's end, so the copy below never sees such a
    // range.
    const FrameRange range = clip_frames({stem.frames(), stem.sample_rate}, start_seconds, end_seconds);
    const auto channels = static_cast<std::ptrdiff_t>(stem.channels);
    // The range counts frames but the iterators count samples, hence the factor of channels at
    // both ends. The last frame is exclusive.
    ClipAudio clip{
        {stem.samples.begin() + range.first * channels, stem.samples.begin() + range.last * channels},
        stem.channels,
        stem.sample_rate};
    shape_clip(clip);
    return clip;
}

TEST(ClipAudio, FadesFiveMillisecondsAtBothEnds)
{
    const ClipAudio clip = cut_clip(steady(0.5f, 48000), 0.25, 0.5);

    ASSERT_EQ(clip.frames(), 12000);
    EXPECT_EQ(clip.samples[0], 0.0f);
    // At 48 kHz, 5 ms are 240 frames and the gain of frame i is i / 239: frame 120 is about half
    // way up and frame 239 has the full level.
    EXPECT_FLOAT_EQ(clip.samples[2 * 120], 0.5f * 120.0f / 239.0f);
    EXPECT_FLOAT_EQ(clip.samples[2 * 239], 0.5f);
    EXPECT_FLOAT_EQ(clip.samples[2 * 240 + 1], -0.5f) << "a peak of 0.5 stays as it is";
    EXPECT_FLOAT_EQ(clip.samples[2 * 6000], 0.5f);
    EXPECT_EQ(clip.samples[2 * 11999 + 1], -0.0f);
    EXPECT_EQ(clip.samples.back(), 0.0f);
}

// A sustained mono tone of 200 Hz: music that repeats every bar, as loops cut from whole bars expect.
ClipAudio tone(std::size_t frames, int rate = 48000)
{
    ClipAudio stem{{}, 1, rate};
    for (std::size_t i = 0; i < frames; ++i)
        stem.samples.push_back(
            0.5f * static_cast<float>(std::sin(2.0 * M_PI * 200.0 * static_cast<double>(i) / rate)));
    return stem;
}

ClipAudio frames_of(const ClipAudio& stem, std::size_t first, std::size_t last)
{
    return {{stem.samples.begin() + static_cast<std::ptrdiff_t>(first),
             stem.samples.begin() + static_cast<std::ptrdiff_t>(last)},
            stem.channels,
            stem.sample_rate};
}

// The largest jump between neighbouring samples across the wrap, and the quietest period of the tone
// there against its level: what a listener hears as a click or a dip on every repeat.
struct Wrap
{
    float jump = 0.0f;
    double dip = 1.0;
};

Wrap wrap_of(const ClipAudio& loop)
{
    std::vector<float> round(loop.samples.end() - 480, loop.samples.end());
    round.insert(round.end(), loop.samples.begin(), loop.samples.begin() + 480);
    Wrap wrap;
    for (std::size_t i = 1; i < round.size(); ++i)
        wrap.jump = std::max(wrap.jump, std::abs(round[i] - round[i - 1]));
    constexpr std::size_t period = 240; // 48000 / 200 samples
    for (std::size_t at = 0; at + period <= round.size(); at += 12)
    {
        double sum = 0.0;
        for (std::size_t i = at; i < at + period; ++i)
            sum += static_cast<double>(round[i]) * static_cast<double>(round[i]);
        wrap.dip = std::min(wrap.dip, std::sqrt(sum / static_cast<double>(period)) / (0.5 / std::sqrt(2.0)));
    }
    return wrap;
}

TEST(ClipAudio, LoopsWrapIntoTheAudioBeforeTheirStartWithoutClickOrDip)
{
    const ClipAudio stem = tone(96000);
    const float tone_step =
        static_cast<float>(0.5 * 2.0 * M_PI * 220.5 / 48000.0); // steepest slope per sample
    const std::size_t lead = 480;                               // 10 ms
    struct Case
    {
        const char* name;
        std::size_t first;
        std::size_t last;
    };
    for (const Case& test :
         {Case{"inside the stem", 24017, 24017 + 48000}, Case{"at the stem's start", 0, 48000}})
    {
        ClipAudio loop = frames_of(stem, test.first, test.last);
        shape_loop(loop, frames_of(stem, test.first - std::min(test.first, lead), test.first));
        ASSERT_EQ(loop.frames(), static_cast<std::int64_t>(test.last - test.first)) << test.name;
        EXPECT_EQ(loop.samples.front(), stem.samples[test.first])
            << test.name << ": the first attack stays whole";
        if (test.first >= lead)
        {
            const Wrap wrap = wrap_of(loop);
            EXPECT_LE(wrap.jump, 1.5f * tone_step) << test.name;
            EXPECT_GT(wrap.dip, 0.8) << test.name;
        }
        else
        {
            EXPECT_NEAR(loop.samples.back(), 0.0f, 1e-3f)
                << test.name << ": silence stands in before the stem";
        }
    }
    ClipAudio faded = frames_of(stem, 24017, 24017 + 48000);
    shape_clip(faded);
    EXPECT_LT(wrap_of(faded).dip, 0.5) << "5 ms fades at both ends leave a gap on every repeat";
}

TEST(ClipAudio, HitsFadeInOverHalfAMillisecondOnly)
{
    const ClipAudio clip = cut_clip(steady(0.5f, 48000), 0.25, 0.5);
    ClipAudio hit = frames_of(steady(0.5f, 48000), 0, 24000);
    shape_clip(hit, attack_fades);
    EXPECT_EQ(hit.samples[0], 0.0f);
    EXPECT_FLOAT_EQ(hit.samples[2 * 24], 0.5f) << "full level 0.5 ms in";
    EXPECT_LT(clip.samples[2 * 24], 0.5f * 0.2f) << "where the 5 ms fade has hardly begun";
    EXPECT_EQ(hit.samples.back(), 0.0f);
}

TEST(ClipAudio, LoudClipsComeDownToAPeakOf095AndQuietOnesStay)
{
    const ClipAudio loud = cut_clip(steady(2.0f, 4800), 0.0, 0.1);
    // A peak of 2.0 is scaled by 0.95 / 2.0 = 0.475.
    EXPECT_FLOAT_EQ(loud.samples[2 * 2400], 2.0f * 0.475f);
    // A silent clip has a peak of zero and must stay at zero.
    const ClipAudio silent = cut_clip(steady(0.0f, 4800), 0.0, 0.1);
    EXPECT_EQ(silent.samples[2 * 2400], 0.0f);
}

TEST(ClipAudio, TinyClipsHaveNoFadeAndClipsPastTheEndAreRefused)
{
    // Frames 10 to 13 give three frames. Index 4 is the left sample of the last one, still at full
    // level.
    const ClipAudio three = cut_clip(steady(0.25f, 100), 10.0 / 48000, 13.0 / 48000);
    ASSERT_EQ(three.frames(), 3);
    EXPECT_EQ(three.samples[0], 0.25f);
    EXPECT_EQ(three.samples[4], 0.25f);

    EXPECT_EQ(cut_clip(steady(0.25f, 100), 50.0 / 48000, 50.0 / 48000).frames(), 1) << "at least one frame";
    EXPECT_EQ(cut_clip(steady(0.25f, 100), 90.0 / 48000, 1.0).frames(), 10) << "cut at the stem's end";
    // Frame 100 is the first one past a stem of 100 frames. clip_first_frame below knows no stem
    // length, so it converts the same time without complaint.
    EXPECT_THROW(cut_clip(steady(0.25f, 100), 100.0 / 48000, 1.0), std::invalid_argument);
    EXPECT_EQ(clip_first_frame(100.0 / 48000, 48000), 100);
}

TEST(ClipAudio, LoopsAreTheirBeatsLongWithinOneSample)
{
    // Four beats at 127.96 BPM are 82 713.35 frames at 44.1 kHz, wherever the loop starts.
    const double beat = 60.0 / 127.96;
    const ClipAudio stem = steady(0.1f, 44100 * 60, 44100);
    // The latest loop ends at beat 68, about 32 s in, so the 60 s stem never cuts one short.
    for (int start_beat : {0, 3, 17, 64})
    {
        const ClipAudio loop = cut_clip(stem, start_beat * beat, (start_beat + 4) * beat);
        EXPECT_NEAR(static_cast<double>(loop.frames()), 4 * beat * 44100, 1.0) << start_beat;
    }
}

TEST(ClipAudio, WrittenAsFloatWavAndReadBackFrameByFrame)
{
    fixtures::TempDir dir;
    // The clips folder is not created here, so write_clip has to make it.
    const auto path = dir.path() / "clips" / "001_x.wav";
    ClipAudio ramp{{}, 2, 48000};
    for (int i = 0; i < 1000; ++i)
        ramp.samples.insert(ramp.samples.end(),
                            {static_cast<float>(i) / 1000.0f, -static_cast<float>(i) / 1000.0f});
    write_clip(path, ramp);

    const StemLength length = probe_stem_length(path);
    EXPECT_EQ(length.frames, 1000);
    EXPECT_EQ(length.sample_rate, 48000);
    EXPECT_EQ(read_frames(path, {0, 1000}).samples, ramp.samples);
    const ClipAudio middle = read_frames(path, {250, 260});
    EXPECT_EQ(middle.channels, 2);
    EXPECT_EQ(middle.frames(), 10);
    EXPECT_EQ(middle.samples[0], 0.25f);
    // Index 19 is the right sample of the tenth frame, which is frame 259 of the ramp.
    EXPECT_EQ(middle.samples[19], -0.259f);
    EXPECT_THROW(probe_stem_length(dir.path() / "missing.wav"), std::runtime_error);
}

} // namespace
} // namespace ferrow::sampler
