// Package loads on one thread while the audio thread renders and MIDI presses arrive.
#include "EngineQuestions.h"
#include "TestPackageFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace EngineQuestions;
using namespace TestPackageFiles;

namespace
{
// `clipCount` clips of one value, the even ones loops; pad i plays clip i mod clipCount on note
// 36 + i.
juce::File writePackage(const TempFolder& folder, const juce::String& name, int clipCount, float value)
{
    auto package = TestPackages::makePackage(240.0);
    for (int i = 0; i < clipCount; ++i)
    {
        package.clips.push_back(TestPackages::makeConstantClip(4800, value));
        package.clips.back().isLoop = i % 2 == 0;
    }
    for (int pad = 0; pad < PadBank::numPads; ++pad)
        TestPackages::addPad(package, pad, pad % clipCount,
                             juce::Colour(0xff000000u + 0x30000u * static_cast<juce::uint32>(pad)));
    return TestPackageFiles::writePackage(folder.file(name + "/manifest.json"), package);
}
} // namespace

TEST(Concurrency, LoadsWhileRenderingNeverMixPackages)
{
    TempFolder folder;
    const juce::File manifests[] = {writePackage(folder, "small", 2, 0.1f),
                                    writePackage(folder, "large", 9, 0.3f)};

    TestPackages::Driver driver;
    std::atomic<bool> loading{true};
    std::atomic<int> loads{0};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < 40; ++i)
            {
                juce::String error;
                if (driver.processor.loadPackage(manifests[i % 2], error))
                    ++loads;
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            loading = false;
        });

    juce::Random random(7);
    int blocks = 0, blocksWithVoices = 0, violations = 0;
    while (loading || blocks < 200)
    {
        juce::MidiBuffer midi;
        for (int n = 0; n < 4; ++n)
        {
            const auto note = 36 + random.nextInt(64);
            midi.addEvent(random.nextBool() ? TestPackages::noteOn(note) : TestPackages::noteOff(note),
                          random.nextInt(256));
        }
        driver.renderBlock(256, midi);
        ++blocks;

        const juce::ScopedLock lock(driver.processor.processorLock);
        const auto& package = driver.processor.withEngine(
            [](const SamplerEngine& engine) -> const SamplerPackage& { return engine.getPackage(); });
        blocksWithVoices += voices(driver.processor).empty() ? 0 : 1;
        for (const auto& voice : voices(driver.processor))
        {
            const auto clipCount = static_cast<int>(package.clips.size());
            const auto& pad = package.banks.empty()
                                  ? PadAssignment{}
                                  : package.banks.front().pads[static_cast<size_t>(voice.padIndex)];
            if (voice.clipIndex < 0 || voice.clipIndex >= clipCount || pad.clipIndex != voice.clipIndex)
                ++violations;
        }
    }
    loader.join();
    EXPECT_EQ(loads, 40);
    EXPECT_EQ(violations, 0);
    EXPECT_GT(blocksWithVoices, 0) << "voices must have played between the loads";
}
