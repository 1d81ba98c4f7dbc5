// Loops following the host tempo: the block budget with 64 loops playing stretched copies at a
// host tempo 10 % off the package's, and how long a tempo change takes until the whole bank's
// loops are stretched to it.
#include "EngineQuestions.h"
#include "HostTransport.h"
#include "ProcessorDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

using namespace EngineQuestions;

namespace
{
constexpr double rate = 48000.0;
constexpr double packageBpm = 120.0;

juce::String groupKey(int pad)
{
    return juce::String::toHexString(static_cast<int>(0xff000000u + static_cast<juce::uint32>(pad)));
}

// 64 one-bar loops (two seconds of stereo noise each), one group per pad, all started at once,
// against a host transport at `hostBpm`.
struct StretchStage
{
    explicit StretchStage(double hostBpm)
        : transport(rate, hostBpm, 4, 4, 0.0,
                    [this] {
                        return driver.processor.withEngine([](const SamplerEngine& e)
                                                           { return e.getSampleClock(); });
                    })
    {
        juce::Random random(7);
        auto package = TestPackages::makePackage(packageBpm);
        for (int pad = 0; pad < PadBank::numPads; ++pad)
        {
            PadClip clip;
            clip.audio.setSize(2, 2 * 48000);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < clip.audio.getNumSamples(); ++i)
                    clip.audio.setSample(c, i, 0.02f * (random.nextFloat() - 0.5f));
            clip.sampleRate = rate;
            clip.isLoop = true;
            package.clips.push_back(std::move(clip));
            TestPackages::addPad(package, pad, pad,
                                 juce::Colour(0xff000000u + static_cast<juce::uint32>(pad)));
        }
        driver.install(std::move(package));
        driver.processor.setPlayHead(&transport);
        driver.processor.withEngine(
            [](SamplerEngine& engine)
            {
                for (int pad = 0; pad < PadBank::numPads; ++pad)
                    SamplerEngineTestAccess::schedule(engine,
                                                      {pad, -1, 0, true, false, false, groupKey(pad)});
            });
        play(1);
    }

    void play(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            driver.processor.processBlock(buffer, midi);
        }
    }

    double stretchedBpm()
    {
        return driver.processor.withEngine([](const SamplerEngine& e) { return e.getStretchedLoopsBpm(); });
    }

    int stretchedVoices()
    {
        const auto playing = voices(driver.processor);
        return static_cast<int>(std::count_if(playing.begin(), playing.end(),
                                              [](const ActiveVoice& v)
                                              { return v.stretchedAudio != nullptr; }));
    }

    TestPackages::Driver driver;
    HostTransport transport;
    juce::AudioBuffer<float> buffer{2, 512};
    juce::MidiBuffer midi;
};

void processBlockWith64StretchedLoops(benchmark::State& state)
{
    StretchStage stage(packageBpm * 1.1);
    // Play in real time-ish steps until every loop has wrapped onto its stretched copy.
    for (int step = 0; step < 2000 && stage.stretchedVoices() < PadBank::numPads; ++step)
    {
        stage.play(8);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (stage.stretchedVoices() != PadBank::numPads)
        state.SkipWithError("the loops never played stretched copies");

    for (auto _ : state)
    {
        stage.midi.clear();
        stage.driver.processor.processBlock(stage.buffer, stage.midi);
        benchmark::DoNotOptimize(stage.buffer.getReadPointer(0));
    }
    state.counters["share_of_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 512.0 / rate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void tempoChangeUntil64LoopsStretched(benchmark::State& state)
{
    for (auto _ : state)
    {
        StretchStage stage(packageBpm);
        const auto newBpm = packageBpm * 0.9;
        const auto started = std::chrono::steady_clock::now();
        stage.transport.changeTempoAt(stage.transport.sampleAtPpq(0.0) + 512, newBpm);
        while (stage.stretchedBpm() != newBpm)
        {
            stage.play(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(took.count());
    }
}
} // namespace

BENCHMARK(processBlockWith64StretchedLoops)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(tempoChangeUntil64LoopsStretched)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
