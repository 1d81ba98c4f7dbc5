// Real-time budget of the renderer: 64 looping stereo voices in 512-sample blocks at 48 kHz must
// leave the host almost all of the block's 10.7 ms.
#include "EngineQuestions.h"
#include "ProcessorDriver.h"

#include <benchmark/benchmark.h>

using namespace EngineQuestions;

namespace
{
void processBlockWith64LoopingVoices(benchmark::State& state)
{
    TestPackages::Driver driver;
    auto package = TestPackages::makePackage();
    for (int pad = 0; pad < PadBank::numPads; ++pad)
    {
        package.clips.push_back(TestPackages::makeConstantClip(4 * 48000, 0.01f, 2, 44100.0));
        package.clips.back().isLoop = true;
        // One colour per pad: every loop is in a group of its own, so all 64 play together.
        TestPackages::addPad(package, pad, pad, juce::Colour(0xff000000u + static_cast<juce::uint32>(pad)));
    }
    driver.install(std::move(package));
    driver.processor.withEngine(
        [](SamplerEngine& engine)
        {
            for (int pad = 0; pad < PadBank::numPads; ++pad)
                SamplerEngineTestAccess::schedule(
                    engine, {pad, -1, 0, true, false, false,
                             juce::String::toHexString(
                                 static_cast<int>(0xff000000u + static_cast<juce::uint32>(pad)))});
        });

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    driver.processor.processBlock(buffer, midi);
    if (voices(driver.processor).size() != 64)
        state.SkipWithError("expected 64 voices");

    for (auto _ : state)
    {
        midi.clear();
        driver.processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}
} // namespace

BENCHMARK(processBlockWith64LoopingVoices)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
