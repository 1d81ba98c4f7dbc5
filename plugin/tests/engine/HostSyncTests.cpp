// The launch grid on a host's timeline, played through the engine block by block with a host
// transport as the play head.
#include "EngineDriver.h"
#include "HostTransport.h"

#include <gtest/gtest.h>

using namespace TestPackages;

namespace
{
const juce::Colour blue(0xff3366ffu);
constexpr double rate = 48000.0;

int firstNonZero(const juce::AudioBuffer<float>& audio)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (audio.getSample(0, i) != 0.0f)
            return i;
    return -1;
}

// A ramp clip, so that the sample heard tells where in the clip the voice is.
PadClip rampClip(int length, bool loop)
{
    std::vector<float> ramp(static_cast<size_t>(length));
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1) / static_cast<float>(length);
    auto clip = makeClip(std::vector<std::vector<float>>{ramp});
    clip.isLoop = loop;
    return clip;
}

// An 87 BPM package (the song) whose pad 0 plays `clip`, under a host transport.
struct HostedEngine
{
    HostedEngine(double hostBpm, int numerator, int denominator, double startPpq, PadClip clip)
        : transport(rate, hostBpm, numerator, denominator, startPpq,
                    [this] { return driver.engine.getSampleClock(); })
    {
        auto package = makePackage(87.0);
        package.clips.push_back(std::move(clip));
        addPad(package, 0, 0, blue, "Groove");
        driver.install(std::move(package));
        driver.engine.setPlayHead(&transport);
    }

    EngineDriver driver{rate};
    HostTransport transport;
};

// The first point after `ppq` of a grid counted from every bar line (bars from PPQ 0).
double expectedGridPoint(double ppq, double gridQuarters, double barQuarters)
{
    const auto bar = std::floor(ppq / barQuarters) * barQuarters;
    for (auto point = bar + gridQuarters; point < bar + barQuarters; point += gridQuarters)
        if (point > ppq)
            return point;
    return bar + barQuarters;
}
} // namespace

TEST(HostSync, APressStartsOnTheHostsNextGridPointForEveryGridAndMeter)
{
    struct Case
    {
        double gridBeats;
        int numerator;
        int denominator;
        double gridQuarters; // what the grid lasts in that meter
    };
    // In 6/8 and 12/8 a host beat is an eighth, three of them the felt dotted-quarter beat.
    const Case cases[] = {{0.25, 4, 4, 0.25}, {0.5, 4, 4, 0.5},   {1.0, 4, 4, 1.0}, {2.0, 4, 4, 2.0},
                          {4.0, 4, 4, 4.0},   {0.25, 3, 4, 0.25}, {1.0, 3, 4, 1.0}, {2.0, 3, 4, 2.0},
                          {4.0, 3, 4, 3.0},   {3.0, 3, 4, 3.0},   {1.0, 6, 8, 0.5}, {3.0, 6, 8, 1.5},
                          {4.0, 6, 8, 3.0},   {3.0, 12, 8, 1.5},  {4.0, 12, 8, 6.0}};
    for (const auto& c : cases)
    {
        // 124 BPM over an 87 BPM package; the host starts 0.3 quarters into a bar, so grid points
        // fall at fractional samples, mid-block.
        HostedEngine hosted(124.0, c.numerator, c.denominator, 8.3, makeConstantClip(200000, 0.5f));
        hosted.driver.engine.setLaunchQuantization(c.gridBeats);
        const auto out = hosted.driver.render(120000, 512, {{1000, noteOn(36)}});

        const auto barQuarters = c.numerator * 4.0 / c.denominator;
        const auto point = expectedGridPoint(hosted.transport.ppqAt(1000), c.gridQuarters, barQuarters);
        const auto expected = static_cast<int>(std::llround(hosted.transport.sampleAtPpq(point)));
        EXPECT_EQ(firstNonZero(out.audio), expected) << "grid " << c.gridBeats << " in " << c.numerator << "/"
                                                     << c.denominator << ", point at PPQ " << point;
        EXPECT_TRUE(hosted.driver.engine.isFollowingHost());
    }
}

TEST(HostSync, TheBarLineFallsMidBlockAndLandsOnItsSample)
{
    // 124 BPM from PPQ 3.5: the next bar line (PPQ 4) is 0.5 quarter away, 11612.9 samples.
    HostedEngine hosted(124.0, 4, 4, 3.5, makeConstantClip(20000, 0.5f));
    hosted.driver.engine.setLaunchQuantization(4.0);
    const auto out = hosted.driver.render(20000, 512, {{100, noteOn(36)}});
    EXPECT_EQ(firstNonZero(out.audio), 11613);
    EXPECT_NE(11613 % 512, 0);
}

TEST(HostSync, AStoppedHostOrInternalSyncPlaysOnTheOwnClock)
{
    for (const bool stopped : {true, false})
    {
        HostedEngine hosted(124.0, 4, 4, 3.5, makeConstantClip(20000, 0.5f));
        hosted.transport.setPlaying(!stopped);
        if (!stopped)
            hosted.driver.engine.setSyncMode(SyncMode::internal);
        hosted.driver.engine.setLaunchQuantization(1.0);
        const auto out = hosted.driver.render(40000, 512, {{100, noteOn(36)}});
        // One beat at the package's 87 BPM: 33103 samples.
        EXPECT_EQ(firstNonZero(out.audio), 33103) << (stopped ? "stopped" : "internal");
        EXPECT_FALSE(hosted.driver.engine.isFollowingHost());
    }
}

TEST(HostSync, ATempoChangeBeforeTheStartMovesItToTheGridPointsNewSample)
{
    HostedEngine hosted(124.0, 4, 4, 0.0, makeConstantClip(100000, 0.5f));
    hosted.driver.engine.setLaunchQuantization(4.0);
    hosted.transport.changeTempoAt(40960, 100.0); // at a block start, before the bar line at PPQ 4
    const auto out = hosted.driver.render(120000, 512, {{100, noteOn(36)}});
    const auto expected = static_cast<int>(std::llround(hosted.transport.sampleAtPpq(4.0)));
    EXPECT_EQ(firstNonZero(out.audio), expected);
    EXPECT_NEAR(hosted.driver.engine.getHostBpm(), 100.0, 1e-9);
}

TEST(HostSync, ATransportJumpRephasesThePlayingLoopToTheHostsBars)
{
    // A loop of 48000 samples, long-pressed at 0 (two package beats: armed at 66207) so that it
    // starts on the host's bar line at PPQ 4 (124 BPM); then the host jumps back to PPQ 1.5. The
    // loop plays on as if the host had played from there: 2.5 quarters before its start, modulo
    // its length.
    HostedEngine hosted(124.0, 4, 4, 0.0, rampClip(48000, true));
    hosted.driver.engine.setLaunchQuantization(4.0);
    hosted.driver.render(100352, 512, {{0, noteOn(36)}, {70000, noteOff(36)}});
    ASSERT_EQ(hosted.driver.engine.getVoices().size(), 1u);
    ASSERT_TRUE(hosted.driver.engine.getVoices().front().looping);

    hosted.transport.jumpAt(100352, 1.5);
    const auto out = hosted.driver.render(512, 512);

    const auto behind = (4.0 - 1.5) * rate * 60.0 / 124.0;
    const auto expectedPosition = 48000.0 - std::fmod(behind, 48000.0);
    EXPECT_NEAR(out.audio.getSample(0, 0), (expectedPosition + 1.0) / 48000.0 * SamplerEngine::voiceGain,
                2e-5);
}

TEST(HostSync, WithoutAJumpTheLoopPlaysOnUntouched)
{
    HostedEngine hosted(124.0, 4, 4, 0.0, rampClip(48000, true));
    hosted.driver.engine.setLaunchQuantization(4.0);
    hosted.driver.render(100352, 512, {{0, noteOn(36)}, {70000, noteOff(36)}});
    const auto out = hosted.driver.render(512, 512);
    const auto loopStart = std::llround(hosted.transport.sampleAtPpq(4.0));
    const auto position = static_cast<double>((100352 - loopStart) % 48000);
    EXPECT_NEAR(out.audio.getSample(0, 0), (position + 1.0) / 48000.0 * SamplerEngine::voiceGain, 1e-6);
}

TEST(HostSync, ThePackagesMeterSetsTheOwnClocksBar)
{
    // On the own clock, "1 bar" of a 3/4 package at 120 BPM lasts three beats: 72000 samples; a bar
    // of 6/8 as long, its tempo counting quarter notes.
    for (const auto& [meter, barSamples] :
         {std::pair{"3/4", 72000}, {"2/4", 48000}, {"4/4", 96000}, {"6/8", 72000}, {"12/8", 144000}})
    {
        EngineDriver driver(rate);
        auto package = singlePadPackage(makeConstantClip(1000, 0.5f), blue);
        package.beatsPerBar = SamplerPackageLoader::beatsPerBarOf(meter);
        driver.install(std::move(package));
        driver.engine.setLaunchQuantization(4.0);
        const auto out = driver.render(160000, 512, {{10, noteOn(36)}});
        EXPECT_EQ(firstNonZero(out.audio), barSamples) << meter;
    }
}

// A bar's length in quarter notes: 6/8 and 12/8 hold three and six of them.
TEST(HostSync, ManifestMetersOtherThanTheKnownOnesPlayInFour)
{
    const std::pair<const char*, int> cases[] = {{"2/4", 2}, {"3/4", 3},  {"4/4", 4},  {" 3/4 ", 3},
                                                 {"6/8", 3}, {"12/8", 6}, {" 6/8", 3}, {"7/8", 4},
                                                 {"9/8", 4}, {"", 4},     {"3", 4},    {"5/4", 4}};
    for (const auto& [text, beats] : cases)
        EXPECT_EQ(SamplerPackageLoader::beatsPerBarOf(text), beats) << "'" << text << "'";
}
