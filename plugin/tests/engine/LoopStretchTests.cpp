// Loops that follow the host tempo: Rubber Band's copies on their own, then the engine with the
// real stretcher thread, played block by block against a host transport.
#include "EngineDriver.h"
#include "HostTransport.h"
#include "stretch/LoopStretch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace TestPackages;

namespace
{
const juce::Colour blue(0xff3366ffu);
constexpr double rate = 48000.0;
constexpr double packageBpm = 87.0;

juce::AudioBuffer<float> sine(int length, double hz)
{
    juce::AudioBuffer<float> audio(1, length);
    for (int i = 0; i < length; ++i)
        audio.setSample(
            0, i, 0.5f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * i / rate)));
    return audio;
}

double crossingsPerSecond(const juce::AudioBuffer<float>& audio, int from, int to)
{
    int crossings = 0;
    for (int i = from + 1; i < to; ++i)
        crossings += (audio.getSample(0, i - 1) < 0.0f) != (audio.getSample(0, i) < 0.0f) ? 1 : 0;
    return crossings / 2.0 / ((to - from) / rate);
}

double correlation(const float* a, const float* b, int count)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < count; ++i)
    {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return ab / std::sqrt(aa * bb + 1e-30);
}

// A one-bar loop of the 87 BPM package (4 beats: 132414 samples) of a 330 Hz tone, on pad 0, and
// a two-second one-shot on pad 1, with the real stretcher; the host plays 10 % faster.
struct StretchingEngine
{
    explicit StretchingEngine(double hostBpm)
        : transport(rate, hostBpm, 4, 4, 0.0, [this] { return driver.engine.getSampleClock(); })
    {
        auto package = makePackage(packageBpm);
        PadClip clip;
        clip.audio = sine(loopLength, 330.0);
        clip.sampleRate = rate;
        clip.isLoop = true;
        package.clips.push_back(std::move(clip));
        addPad(package, 0, 0, blue, "Groove");
        PadClip hit;
        hit.audio = sine(oneShotLength, 220.0);
        hit.sampleRate = rate;
        package.clips.push_back(std::move(hit));
        addPad(package, 1, 1, blue, "Hit");
        auto source = LoopStretcher::clipsOf(package);
        driver.install(std::move(package));
        source->packageGeneration = driver.engine.getPackageGeneration();
        stretcher.setSource(std::move(source));
        driver.engine.setLoopStretcher(&stretcher);
        driver.engine.setPlayHead(&transport);
        driver.engine.setLaunchQuantization(4.0);
    }

    const ActiveVoice* loop() const
    {
        const auto& voices = driver.engine.getVoices();
        return voices.empty() ? nullptr : &voices.front();
    }

    // Renders whole cycles of the loop until it plays a stretched copy of `length` samples (the
    // stretcher works on its own thread meanwhile); false when none comes within ten seconds.
    bool playUntilStretchedTo(int length)
    {
        for (int attempt = 0; attempt < 1000; ++attempt)
        {
            if (loop() != nullptr && loop()->stretchedAudio != nullptr &&
                loop()->stretchedAudio->getNumSamples() == length)
                return true;
            driver.render(4096, 512);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    const ActiveVoice* voiceOfPad(int pad) const
    {
        for (const auto& voice : driver.engine.getVoices())
            if (voice.active && voice.padIndex == pad)
                return &voice;
        return nullptr;
    }

    // Renders until the engine holds stretched copies at the host tempo; false after ten seconds.
    bool playUntilCopiesAreReady()
    {
        for (int attempt = 0; attempt < 1000 && driver.engine.getStretchedLoopsBpm() <= 0.0; ++attempt)
        {
            driver.render(4096, 512);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return driver.engine.getStretchedLoopsBpm() > 0.0;
    }

    static constexpr int loopLength = 132414;
    static constexpr int oneShotLength = 96000;
    LoopStretcher stretcher;
    EngineDriver driver{rate};
    HostTransport transport;
};
} // namespace

TEST(LoopStretch, CopiesLastTheStretchedLengthAndKeepThePitch)
{
    const auto tone = sine(48000, 440.0);
    for (const auto ratio : {0.9, 1.1, packageBpm / 124.0, 1.5})
    {
        const auto stretched = LoopStretch::stretch(tone, rate, ratio);
        EXPECT_EQ(stretched.getNumSamples(), static_cast<int>(std::lround(48000 * ratio))) << ratio;
        const auto middle = stretched.getNumSamples() / 2;
        EXPECT_NEAR(crossingsPerSecond(stretched, middle - 8000, middle + 8000), 440.0, 5.0) << ratio;
        EXPECT_NEAR(stretched.getRMSLevel(0, middle - 8000, 16000), tone.getRMSLevel(0, 0, 48000), 0.05)
            << ratio;
    }
}

TEST(LoopStretch, AnEmptyClipStaysSilent)
{
    const juce::AudioBuffer<float> empty(2, 0);
    EXPECT_EQ(LoopStretch::stretch(empty, rate, 1.2).getMagnitude(0, 1), 0.0f);
}

TEST(LoopStretching, ALoopLastsItsBeatsAtTheHostTempoAndSoundsLikeTheOfflineRender)
{
    const auto hostBpm = packageBpm * 1.1;
    StretchingEngine hosted(hostBpm);
    // Held past the long press (two package beats), the loop starts on the host's next bar line,
    // PPQ 4 at sample 120376.
    hosted.driver.render(130000, 512, {{0, noteOn(36)}, {68000, noteOff(36)}});
    ASSERT_NE(hosted.loop(), nullptr);
    ASSERT_TRUE(hosted.loop()->looping);
    EXPECT_EQ(hosted.loop()->stretchedAudio, nullptr) << "until a copy is ready the clip plays";

    // Four host beats at 95.7 BPM: 120376.4 samples; the copy is within one sample of it.
    const auto hostBar = 4 * 60.0 / hostBpm * rate;
    const auto stretchedLength =
        LoopStretch::stretchedLength(StretchingEngine::loopLength, packageBpm / hostBpm);
    EXPECT_NEAR(stretchedLength, hostBar, 1.0);
    ASSERT_TRUE(hosted.playUntilStretchedTo(stretchedLength));

    // Play from the next loop start through one whole cycle and compare with Rubber Band's offline
    // render of the same clip.
    const auto position = static_cast<int>(hosted.loop()->position);
    hosted.driver.render(stretchedLength - position, 512);
    const auto cycle = hosted.driver.render(stretchedLength, 512);
    const auto offline =
        LoopStretch::stretch(sine(StretchingEngine::loopLength, 330.0), rate, packageBpm / hostBpm);
    EXPECT_GT(correlation(cycle.audio.getReadPointer(0), offline.getReadPointer(0), stretchedLength), 0.99);
    EXPECT_NEAR(crossingsPerSecond(cycle.audio, 1000, stretchedLength - 1000), 330.0, 4.0) << "pitch kept";
    EXPECT_NEAR(std::fmod(hosted.loop()->position, stretchedLength), 0.0, 1.0)
        << "the cycle ends where it began";
}

TEST(LoopStretching, ATempoChangeMidLoopSwapsAtTheNextLoopStart)
{
    StretchingEngine hosted(packageBpm * 1.1);
    hosted.driver.render(130000, 512, {{0, noteOn(36)}, {68000, noteOff(36)}});
    const auto first = LoopStretch::stretchedLength(StretchingEngine::loopLength, 1.0 / 1.1);
    ASSERT_TRUE(hosted.playUntilStretchedTo(first));

    // A slower host from the next block on: the cycle under way keeps its copy.
    const auto clock = hosted.driver.engine.getSampleClock();
    hosted.transport.changeTempoAt(clock, packageBpm * 0.9);
    hosted.driver.render(512, 512);
    ASSERT_NE(hosted.loop()->stretchedAudio, nullptr);
    EXPECT_EQ(hosted.loop()->stretchedAudio->getNumSamples(), first) << "no swap mid-cycle";

    const auto second = LoopStretch::stretchedLength(StretchingEngine::loopLength, 1.0 / 0.9);
    ASSERT_TRUE(hosted.playUntilStretchedTo(second));
    EXPECT_LT(hosted.loop()->position, 4096.0 + 512.0) << "the new copy begins at a loop start";
}

// A one-shot starts from its stretched copy only when every clip stretches; its length then
// follows the host tempo like a loop's.
TEST(LoopStretching, AOneShotPlaysItsStretchedCopyOnlyWhenEveryClipStretches)
{
    for (const auto mode : {StretchMode::allClips, StretchMode::loops})
    {
        StretchingEngine hosted(packageBpm * 1.1);
        hosted.driver.engine.setStretchMode(mode);
        ASSERT_TRUE(hosted.playUntilCopiesAreReady()) << StretchModes::name(mode);

        const auto now = hosted.driver.engine.getSampleClock();
        hosted.driver.render(512, 512, {{now, noteOn(37)}, {now + 256, noteOff(37)}});
        for (int block = 0; block < 400 && hosted.voiceOfPad(1) == nullptr; ++block)
            hosted.driver.render(512, 512);
        const auto* hit = hosted.voiceOfPad(1);
        ASSERT_NE(hit, nullptr) << StretchModes::name(mode);
        EXPECT_FALSE(hit->looping);
        if (mode == StretchMode::allClips)
        {
            ASSERT_NE(hit->stretchedAudio, nullptr);
            EXPECT_EQ(hit->stretchedAudio->getNumSamples(),
                      LoopStretch::stretchedLength(StretchingEngine::oneShotLength, 1.0 / 1.1));
        }
        else
            EXPECT_EQ(hit->stretchedAudio, nullptr) << "only loops stretch";
    }
}

TEST(LoopStretching, SwitchedOffOrAtThePackageTempoTheClipPlays)
{
    for (const auto& [hostBpm, mode] : {std::pair{packageBpm * 1.1, StretchMode::off},
                                        {packageBpm, StretchMode::loops},
                                        {packageBpm, StretchMode::allClips}})
    {
        StretchingEngine hosted(hostBpm);
        hosted.driver.engine.setStretchMode(mode);
        hosted.driver.render(130000, 512, {{0, noteOn(36)}, {68000, noteOff(36)}});
        for (int i = 0; i < 30; ++i)
        {
            hosted.driver.render(8192, 512);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(hosted.loop(), nullptr);
        EXPECT_EQ(hosted.loop()->stretchedAudio, nullptr) << hostBpm;
    }
}

// The stretcher's thread on its own: it sleeps until it has work and does the work it is woken for
// at once, however the request, the clips and the waking interleave.
namespace
{
std::shared_ptr<LoopStretcher::Source> oneLoopSource(int generation)
{
    auto source = std::make_shared<LoopStretcher::Source>();
    source->packageGeneration = generation;
    source->packageBpm = packageBpm;
    source->clips.push_back(sine(24000, 330.0));
    source->sampleRates.push_back(rate);
    source->isLoop.push_back(true);
    return source;
}

// Takes the finished set as the audio thread would, repeating its request every millisecond as
// blocks do; null when none is ready within `seconds`.
std::unique_ptr<StretchedLoops> takeWithin(LoopStretcher& stretcher, int generation, double hostBpm,
                                           double seconds = 5.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        stretcher.requestTempo(generation, hostBpm, false);
        if (auto* ready = stretcher.takeReady())
            return std::unique_ptr<StretchedLoops>(ready);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// How often the stretcher threads of this process have gone to sleep so far (their voluntary
// context switches), or -1 where the system does not say.
long stretcherSleeps()
{
#ifdef __linux__
    long total = -1;
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        if (task.getChildFile("comm").loadFileAsString().trim() != LoopStretcher::threadName)
            continue;
        const auto status = juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString());
        for (const auto& line : status)
            if (line.startsWith("voluntary_ctxt_switches:"))
                total = std::max(total, 0L) +
                        line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    }
    return total;
#else
    return -1;
#endif
}
} // namespace

TEST(LoopStretcher, WorkGivenWhileItSleepsIsDonePromptly)
{
    struct Case
    {
        const char* name;
        bool clipsBeforeRequest;
    };
    for (const auto& [name, clipsBeforeRequest] :
         {Case{"request after the clips", true}, Case{"request before its clips", false}})
    {
        SCOPED_TRACE(name);
        LoopStretcher stretcher;
        if (clipsBeforeRequest)
            stretcher.setSource(oneLoopSource(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // long asleep by now
        const auto started = std::chrono::steady_clock::now();
        if (!clipsBeforeRequest)
        {
            stretcher.requestTempo(1, packageBpm * 1.1, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(stretcher.takeReady(), nullptr) << "nothing to stretch yet";
            stretcher.setSource(oneLoopSource(1));
        }
        const auto stretched = takeWithin(stretcher, 1, packageBpm * 1.1);
        ASSERT_NE(stretched, nullptr);
        EXPECT_EQ(stretched->clips.at(0).getNumSamples(), LoopStretch::stretchedLength(24000, 1.0 / 1.1));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 1.5);

        // A tempo moved on is stretched again.
        const auto again = takeWithin(stretcher, 1, packageBpm * 0.9);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->hostBpm, packageBpm * 0.9);
    }
}

TEST(LoopStretcher, SleepsWhileNothingNewIsAsked)
{
    LoopStretcher stretcher;
    stretcher.setSource(oneLoopSource(1));
    ASSERT_NE(takeWithin(stretcher, 1, packageBpm * 1.1), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = stretcherSleeps();
    if (before < 0)
        GTEST_SKIP() << "the system does not count a thread's sleeps";

    // The audio thread repeats the request it made in every block, and asks for nothing in others.
    for (const auto hostBpm : {packageBpm * 1.1, 0.0})
        for (int block = 0; block < 100; ++block)
        {
            stretcher.requestTempo(1, hostBpm, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    EXPECT_LE(stretcherSleeps() - before, 2) << "woken only when the request changed";
    EXPECT_EQ(stretcher.takeReady(), nullptr);
}
