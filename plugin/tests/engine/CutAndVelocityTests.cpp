// Cut voices fade out instead of clicking, whole clips stay sample-exact, and presses sound as loud
// as the velocity curve says.
#include "EngineDriver.h"

#include <gtest/gtest.h>

using namespace TestPackages;

namespace
{
const juce::Colour blue(0xff3366ffu);
const juce::Colour red(0xffe53935u);
constexpr float level = 0.5f;
constexpr float gain = SamplerEngine::voiceGain;
constexpr int fade = 96; // 2 ms at 48 kHz

// Pad 0 a constant one-shot, pad 1 a constant loop, both long enough to be cut while sounding.
SamplerPackage cutPackage()
{
    auto package = makePackage();
    package.clips.push_back(makeConstantClip(40000, level));
    package.clips.push_back(makeConstantClip(40000, level));
    package.clips.back().isLoop = true;
    addPad(package, 0, 0, red, "Hit");
    addPad(package, 1, 1, blue, "Groove");
    return package;
}

// The largest change from one sample to the next over channel 0.
float largestStep(const juce::AudioBuffer<float>& audio)
{
    auto largest = 0.0f;
    for (int i = 1; i < audio.getNumSamples(); ++i)
        largest = std::max(largest, std::abs(audio.getSample(0, i) - audio.getSample(0, i - 1)));
    return largest;
}

// Starts pad 0 at 6000 (the first 1/16 grid point) and renders up to `until`.
Rendered startHit(EngineDriver& driver, int until)
{
    driver.engine.pressPad(0, -1, 0);
    return driver.render(until, 512);
}
} // namespace

// Each way of cutting a sounding voice, the cut falling mid-block at `cutAt` of the second render.
struct CutCase
{
    const char* name;
    std::function<void(EngineDriver&)> cut;
    int cutAt;

    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class EveryCut : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(EveryCut, FadesOverTwoMillisecondsWithoutAStep)
{
    EngineDriver driver;
    driver.install(cutPackage());
    driver.engine.setStutterMode(true);
    startHit(driver, 10000);

    GetParam().cut(driver);
    const auto out = driver.render(4000, 512);
    EXPECT_EQ(fadeOutFault(out.audio, GetParam().cutAt, level * gain, fade), "");
    EXPECT_LE(largestStep(out.audio), level * gain / fade + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    SamplerEngine, EveryCut,
    ::testing::Values(
        // Released in stutter mode: the gated voice stops at the next block's first sample.
        CutCase{"StutterRelease", [](EngineDriver& d) { d.engine.releasePad(0, -1); }, 0},
        // A new package: the old voices fade out on their own clips.
        CutCase{"PackageSwap", [](EngineDriver& d) { d.install(makePackage()); }, 0},
        // Another bank: playback resets.
        CutCase{"BankChange", [](EngineDriver& d) { d.engine.selectBankAfterLoad(0); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SamplerEngine, ARetriggeredVoiceFadesUnderTheNewStart)
{
    EngineDriver driver;
    driver.install(cutPackage());
    startHit(driver, 10000);
    driver.engine.pressPad(0, -1, 10000);
    const auto out = driver.render(4000, 512);
    // The new start at 12000 sounds at once; the old voice fades beneath it.
    for (const int k : {0, 1, 48, fade - 1, fade})
        EXPECT_FLOAT_EQ(out.audio.getSample(0, 2000 + k), level * gain * (1.0f + fadeShare(k, fade))) << k;
    EXPECT_EQ(driver.engine.getVoices().size(), 1u);
}

TEST(SamplerEngine, AStoppedLoopFadesAndItsPadGoesDarkAtOnce)
{
    EngineDriver driver;
    driver.install(cutPackage());
    // Held for a long press (one second at 120 BPM): armed at 48000, starting at 54000.
    driver.render(60000, 512, {{0, noteOn(37)}, {49000, noteOff(37)}});
    ASSERT_TRUE(driver.engine.isPadLit(1));
    // A second long press stops it on the grid point after 60000 + 48000.
    const auto out = driver.render(56000, 512, {{60000, noteOn(37)}, {110000, noteOff(37)}});
    EXPECT_EQ(fadeOutFault(out.audio, 114000 - 60000, level * gain, fade), "");
    EXPECT_FALSE(driver.engine.isPadLit(1));
    EXPECT_TRUE(driver.engine.getVoices().empty());
}

TEST(SamplerEngine, WholeClipsStaySampleExact)
{
    EngineDriver driver;
    auto package = makePackage();
    package.clips.push_back(makeClip({0.9f, -0.3f, 0.7f, 0.2f}));
    addPad(package, 0, 0, red);
    driver.install(std::move(package));
    driver.engine.pressPad(0, -1, 0);
    const auto out = driver.render(6010, 512);
    const float expected[] = {0.9f, -0.3f, 0.7f, 0.2f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out.audio.getSample(0, 6000 + i), expected[i] * gain) << i;
}

TEST(SamplerEngine, VelocityCurvesSetThePressGain)
{
    struct Case
    {
        VelocityCurve curve;
        int velocity;
        float expectedGain;
    };
    const Case cases[] = {
        {VelocityCurve::fixed, 1, 0.85f},
        {VelocityCurve::fixed, 127, 0.85f},
        {VelocityCurve::linear, 127, 1.0f},
        {VelocityCurve::linear, 64, 64.0f / 127.0f},
        {VelocityCurve::soft, 32, std::sqrt(32.0f / 127.0f)},
        {VelocityCurve::hard, 32, (32.0f / 127.0f) * (32.0f / 127.0f)},
        {VelocityCurve::hard, 127, 1.0f},
    };
    for (const auto& c : cases)
    {
        EngineDriver driver;
        driver.install(cutPackage());
        driver.engine.setVelocityCurve(c.curve);
        const auto out = driver.render(7000, 512, {{0, noteOn(36, 1, c.velocity)}});
        EXPECT_FLOAT_EQ(out.audio.getSample(0, 6500), level * c.expectedGain)
            << VelocityCurves::name(c.curve) << " at velocity " << c.velocity;
    }
}

TEST(SamplerEngine, SoftLiftsAndHardLowersGentlePresses)
{
    for (int velocity = 1; velocity < 127; ++velocity)
    {
        const auto linear = VelocityCurves::gainFor(VelocityCurve::linear, velocity);
        EXPECT_GT(VelocityCurves::gainFor(VelocityCurve::soft, velocity), linear) << velocity;
        EXPECT_LT(VelocityCurves::gainFor(VelocityCurve::hard, velocity), linear) << velocity;
        EXPECT_LE(VelocityCurves::gainFor(VelocityCurve::hard, velocity),
                  VelocityCurves::gainFor(VelocityCurve::hard, velocity + 1));
    }
}

TEST(SamplerEngine, AQueuedLoopKeepsTheVelocityOfItsPress)
{
    EngineDriver driver;
    auto package = cutPackage();
    package.clips.push_back(makeConstantClip(40000, level));
    package.clips.back().isLoop = true;
    addPad(package, 2, 2, blue, "Other groove");
    driver.install(std::move(package));
    driver.engine.setVelocityCurve(VelocityCurve::linear);
    // Pad 1 loops from 54000; pad 2, pressed softly meanwhile, queues and takes over at its end.
    driver.render(60000, 512, {{0, noteOn(37, 1, 127)}, {49000, noteOff(37)}, {55000, noteOn(38, 1, 32)}});
    const auto out = driver.render(40000, 512);
    EXPECT_FLOAT_EQ(out.audio.getSample(0, 94000 - 60000 + 10), level * 32.0f / 127.0f);
}

TEST(VelocityCurves, NamesRoundTripAndUnknownNamesPlayFixed)
{
    auto curve = VelocityCurve::fixed;
    juce::StringArray names;
    for (int i = 0; i < 4; ++i, curve = VelocityCurves::next(curve))
    {
        names.add(VelocityCurves::name(curve));
        EXPECT_EQ(VelocityCurves::fromName(VelocityCurves::name(curve)), curve);
    }
    EXPECT_EQ(names.joinIntoString(" / "), "Fixed / Soft / Linear / Hard");
    EXPECT_EQ(curve, VelocityCurve::fixed) << "Hard wraps to Fixed";
    EXPECT_EQ(VelocityCurves::fromName("Loud"), VelocityCurve::fixed);
}
