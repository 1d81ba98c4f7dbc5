// Real-time budget of the renderer: 64 looping stereo voices in 512-sample blocks at 48 kHz must
// leave the host almost all of the block's 10.7 ms, and cost little more than the plainest loop
// that plays the same clips. With the same 64 pads loaded and nothing playing, a block is what an
// idle window's audio callback costs, 94 times a second.
#include "EngineQuestions.h"
#include "ProcessorDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace EngineQuestions;

namespace
{
constexpr int blockSize = 512;

// 64 loops of four seconds of stereo noise at 44.1 kHz, one group per pad, all started at once on
// a 48 kHz engine, so that every voice interpolates between samples; or loaded and none started.
struct SixtyFourLoops
{
    explicit SixtyFourLoops(bool started = true)
    {
        juce::Random random(3);
        auto package = TestPackages::makePackage();
        for (int pad = 0; pad < PadBank::numPads; ++pad)
        {
            PadClip clip;
            clip.audio.setSize(2, 4 * 48000);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < clip.audio.getNumSamples(); ++i)
                    clip.audio.setSample(c, i, 0.02f * (random.nextFloat() - 0.5f));
            clip.sampleRate = 44100.0;
            clip.isLoop = true;
            package.clips.push_back(std::move(clip));
            // One colour per pad: every loop is in a group of its own, so all 64 play together.
            TestPackages::addPad(package, pad, pad,
                                 juce::Colour(0xff000000u + static_cast<juce::uint32>(pad)));
        }
        driver.install(std::move(package));
        if (!started)
            return;
        driver.processor.withEngine(
            [](SamplerEngine& engine)
            {
                for (int pad = 0; pad < PadBank::numPads; ++pad)
                    SamplerEngineTestAccess::schedule(
                        engine, {pad, -1, 0, true, false, false,
                                 juce::String::toHexString(
                                     static_cast<int>(0xff000000u + static_cast<juce::uint32>(pad)))});
            });
        renderBlock();
    }

    bool allPlaying() const { return voices(driver.processor).size() == 64; }

    void renderBlock()
    {
        midi.clear();
        driver.processor.processBlock(buffer, midi);
    }

    const std::vector<PadClip>& clips()
    {
        return driver.processor.withEngine([](const SamplerEngine& engine) -> const std::vector<PadClip>&
                                           { return engine.getPackage().clips; });
    }

    TestPackages::Driver driver;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
};

// The floor: the same loops read with linear interpolation into a cleared stereo block, wrapping at
// the clip end, with nothing around them.
struct InterpolatingLoops
{
    explicit InterpolatingLoops(const std::vector<PadClip>& loops) : clips(loops), positions(loops.size()) {}

    void renderBlock()
    {
        buffer.clear();
        auto* left = buffer.getWritePointer(0);
        auto* right = buffer.getWritePointer(1);
        for (size_t v = 0; v < clips.size(); ++v)
        {
            const auto& audio = clips[v].audio;
            const auto* l = audio.getReadPointer(0);
            const auto* r = audio.getReadPointer(1);
            const auto wrap = static_cast<double>(audio.getNumSamples() - 1);
            auto position = positions[v];
            for (int s = 0; s < blockSize; ++s)
            {
                const auto i = static_cast<int>(position);
                const auto fraction = static_cast<float>(position - i);
                left[s] += (l[i] + fraction * (l[i + 1] - l[i])) * gain;
                right[s] += (r[i] + fraction * (r[i + 1] - r[i])) * gain;
                position += increment;
                if (position >= wrap)
                    position -= wrap;
            }
            positions[v] = position;
        }
    }

    const std::vector<PadClip>& clips;
    std::vector<double> positions;
    const double increment = 44100.0 / 48000.0;
    const float gain = SamplerEngine::voiceGain;
    juce::AudioBuffer<float> buffer{2, blockSize};
};

void processBlockWith64LoopingVoices(benchmark::State& state)
{
    SixtyFourLoops loops;
    if (!loops.allPlaying())
        state.SkipWithError("expected 64 voices");

    for (auto _ : state)
    {
        loops.renderBlock();
        benchmark::DoNotOptimize(loops.buffer.getReadPointer(0));
    }
}

void processBlockWhileNothingPlays(benchmark::State& state)
{
    SixtyFourLoops loops(false);
    loops.renderBlock();
    if (!voices(loops.driver.processor).empty())
        state.SkipWithError("expected no voices");

    for (auto _ : state)
    {
        loops.renderBlock();
        benchmark::DoNotOptimize(loops.buffer.getReadPointer(0));
    }
}

// The engine's blocks and the floor's, alternating, so that both see the same machine.
void voicesAgainstInterpolatingLoop(benchmark::State& state)
{
    SixtyFourLoops loops;
    InterpolatingLoops floor(loops.clips());
    if (!loops.allPlaying())
        state.SkipWithError("expected 64 voices");

    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{}, floorTime{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        loops.renderBlock();
        const auto engineDone = Clock::now();
        floor.renderBlock();
        const auto floorDone = Clock::now();
        benchmark::DoNotOptimize(loops.buffer.getReadPointer(0));
        benchmark::DoNotOptimize(floor.buffer.getReadPointer(0));
        engineTime += engineDone - start;
        floorTime += floorDone - engineDone;
    }
    const auto microseconds = [&](Clock::duration total)
    {
        return std::chrono::duration<double, std::micro>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["engine_us"] = microseconds(engineTime);
    state.counters["floor_us"] = microseconds(floorTime);
    state.counters["ratio"] = microseconds(engineTime) / microseconds(floorTime);
}
} // namespace

BENCHMARK(processBlockWith64LoopingVoices)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(processBlockWhileNothingPlays)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(voicesAgainstInterpolatingLoop)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
