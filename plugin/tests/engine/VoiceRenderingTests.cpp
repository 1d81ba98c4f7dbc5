// Voices render in runs that end at the clip's end, a loop's wrap, a fade or the span's end; the
// samples must not depend on where a block happens to cut those runs.
#include "EngineDriver.h"

#include <gtest/gtest.h>

using namespace TestPackages;

namespace
{
const juce::Colour red(0xffe53935u);
constexpr float gain = SamplerEngine::voiceGain;

// A clip whose channels differ, so that a channel read from the wrong source shows.
PadClip distinctChannels(int length, int channelCount, double sampleRate)
{
    std::vector<std::vector<float>> channels(static_cast<size_t>(channelCount), std::vector<float>(length));
    for (size_t c = 0; c < channels.size(); ++c)
        for (size_t i = 0; i < channels[c].size(); ++i)
            channels[c][i] = 0.3f * std::sin(0.05f * static_cast<float>(i + 1)) * (c == 0 ? 1.0f : -0.5f);
    return makeClip(channels, sampleRate);
}

SamplerPackage onePad(PadClip clip, bool isLoop)
{
    clip.isLoop = isLoop;
    return singlePadPackage(std::move(clip), red);
}
} // namespace

TEST(VoiceRendering, EveryBlockSizeRendersTheSameSamples)
{
    struct Case
    {
        int clipLength;
        int clipChannels;
        double clipRate;
        int outputs;
        bool loop;
    };
    const std::vector<Case> cases = {
        {3000, 2, 44100.0, 2, false}, {3000, 2, 44100.0, 2, true}, {700, 1, 96000.0, 2, true},
        {2, 2, 12000.0, 2, false},    {1, 2, 30000.0, 2, true},    {3000, 2, 48000.0, 1, true},
        {3000, 1, 44100.0, 3, false}, {1500, 3, 22050.0, 3, true}, {5, 2, 96000.0, 2, true},
    };
    // A press starts the voice at the first grid point (6000); in toggle mode a loop's second press
    // stops it at the next, and a one-shot's retrigger cuts it with a fade there. (Presses are
    // decided at the start of their block, so no block size here holds both.)
    const TimedEvents presses = {{100, noteOn(36)}, {6500, noteOn(36)}};
    constexpr int total = 14000;
    for (const auto& c : cases)
    {
        const auto render = [&](int blockSize)
        {
            EngineDriver driver(48000.0, c.outputs);
            driver.engine.setLoopMode(SamplerEngine::LoopMode::toggle);
            driver.install(onePad(distinctChannels(c.clipLength, c.clipChannels, c.clipRate), c.loop));
            return driver.render(total, blockSize, presses).audio;
        };
        const auto reference = render(512);
        float peak = 0.0f;
        for (int i = 0; i < total; ++i)
            peak = std::max(peak, std::abs(reference.getSample(0, i)));
        EXPECT_GT(peak, 0.0f) << c.clipLength << " samples at " << c.clipRate;

        for (const int blockSize : {1, 7, 64, 333})
        {
            const auto blocks = render(blockSize);
            for (int channel = 0; channel < c.outputs; ++channel)
                for (int i = 0; i < total; ++i)
                    ASSERT_EQ(blocks.getSample(channel, i), reference.getSample(channel, i))
                        << c.clipLength << " samples at " << c.clipRate << ", " << c.outputs
                        << " outputs, blocks of " << blockSize << ": channel " << channel << " sample " << i;
        }
    }
}

TEST(VoiceRendering, TheLastSampleHoldsUntilThePositionLeavesTheClip)
{
    // Two samples at a quarter of the engine's rate: four steps up the ramp between them, then
    // four of the last sample, then silence. Each output reads the clip channel of its number, the
    // last one for outputs beyond the clip's.
    const std::vector<float> left = {0.0f, 0.8f}, right = {0.0f, -0.4f};
    const std::vector<float> expectedLeft = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.8f, 0.8f, 0.8f, 0.0f};
    for (const int outputs : {1, 2, 3})
    {
        EngineDriver driver(48000.0, outputs);
        driver.install(onePad(makeClip({left, right}, 12000.0), false));
        driver.engine.pressPad(0, -1, 0);
        const auto out = driver.render(6000 + static_cast<int>(expectedLeft.size()), 512).audio;
        for (size_t k = 0; k < expectedLeft.size(); ++k)
            for (int channel = 0; channel < outputs; ++channel)
            {
                const auto expected = expectedLeft[k] * (channel == 0 ? 1.0f : -0.5f) * gain;
                EXPECT_FLOAT_EQ(out.getSample(channel, 6000 + static_cast<int>(k)), expected)
                    << outputs << " outputs, channel " << channel << " step " << k;
            }
    }
}
