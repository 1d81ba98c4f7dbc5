// The editor's frames with JUCE's software renderer at 64 loaded pads of 8-second stereo clips,
// one of them sounding. Each frame is what the editor does: read the processor, find what
// changed, and paint. The repaint copies waveform previews only, never clip audio.
// - fullPaintWith64LoadedPads: the whole window painted while nothing changed (a host's expose).
// - fullPaintWhileEveryPadChanges: every pad lights up or goes out before each frame.
// - fullPaintAfterEveryBankSwitch: two banks whose pads differ in colour and name take turns, the
//   whole window painted each time: within 5 ms, one frame, once both banks have been seen. At
//   twice the pixels (a HiDPI screen) the pictures are kept at that scale. Stepping on through
//   eight banks shows each bank anew, past what the pad pictures keep: the cost of a first visit;
//   with eight frames before each step, the editor has drawn the next bank's pads ahead; with 32
//   frames before each jump three banks on, it has drawn every bank ahead.
// - steadyRepaintWhileOneVoicePlays: one audio block moves the sounding pad's playhead, and only
//   what the frame found changed is painted: within 3 ms.
// - bankSwitchRepaintingWhatChangedAtTwiceThePixels: the two banks take turns at twice the pixels
//   and only what the frame found changed is painted, as the window does on a real switch.
// - idleFrame: nothing changes; the frame's read finds nothing to paint.
#include "EditorImage.h"
#include "EngineQuestions.h"
#include "ProcessorDriver.h"

#include <benchmark/benchmark.h>

using namespace EngineQuestions;

namespace
{
constexpr int numBanks = 8;

// Bank 1 differs from bank 0 in colour and name; so does each further bank from the others.
SamplerPackage packageOf64EightSecondClips()
{
    auto package = TestPackages::makePackage();
    juce::Array<float> peaks;
    for (int k = 0; k < 48; ++k)
        peaks.add(0.5f + 0.5f * std::sin(static_cast<float>(k) * 0.4f));
    for (int pad = 0; pad < PadBank::numPads; ++pad)
    {
        package.clips.push_back(TestPackages::makeConstantClip(8 * 48000, 0.01f, 2));
        package.clips.back().waveform = peaks;
        package.clips.back().isLoop = true; // the sounding pad plays through every repetition
        TestPackages::addPad(package, pad, pad,
                             juce::Colour::fromHSV(static_cast<float>(pad) / 64.0f, 0.7f, 0.9f, 1.0f),
                             "Loop " + juce::String(pad + 1) + " drums");
    }
    const auto first = package.banks.front();
    for (int bank = 1; bank < numBanks; ++bank)
    {
        auto next = first;
        next.index = bank;
        next.name = "Bank " + juce::String(bank + 1);
        for (auto& pad : next.pads)
        {
            pad.colour = pad.colour.withRotatedHue(0.5f + static_cast<float>(bank - 1) / numBanks);
            pad.name = (bank == 1 ? juce::String("Fill ") : next.name + " ") + pad.name;
        }
        package.banks.push_back(next);
    }
    return package;
}

enum class Change
{
    none,
    everyPadLitOrPutOut,
    bank,
    unseenBank,
    jumpThreeBanks
};

struct EditorOnPlayingPackage
{
    EditorOnPlayingPackage()
    {
        driver.install(packageOf64EightSecondClips());
        EditorImage::pressPadsAndPlay(driver.processor, {5});
        editor = std::make_unique<TavrinSamplerAudioProcessorEditor>(driver.processor);
        editor->selectPad(5);
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    TestPackages::Driver driver;
    std::unique_ptr<TavrinSamplerAudioProcessorEditor> editor;
    juce::Image image{juce::Image::RGB, EditorLayout::width, EditorLayout::height, true,
                      juce::SoftwareImageType()};
};

void make(Change change, SamplerEngine& engine)
{
    if (change == Change::everyPadLitOrPutOut)
        for (int pad = 0; pad < PadBank::numPads; ++pad)
            SamplerEngineTestAccess::setPadLit(engine, pad, !engine.isPadLit(pad));
    if (change == Change::bank)
        engine.setCurrentBank(1 - engine.getCurrentBank());
    if (change == Change::unseenBank)
        engine.setCurrentBank((engine.getCurrentBank() + 1) % numBanks);
    if (change == Change::jumpThreeBanks)
        engine.setCurrentBank((engine.getCurrentBank() + 3) % numBanks);
}

// `framesBetween` frames pass, untimed, before each change.
void paintRepeatedly(benchmark::State& state, Change change, float scale = 1.0f, int framesBetween = 0)
{
    EditorOnPlayingPackage bench;
    bench.image = bench.image.rescaled(static_cast<int>(scale * EditorLayout::width),
                                       static_cast<int>(scale * EditorLayout::height));
    for (auto _ : state)
    {
        if (framesBetween > 0)
        {
            state.PauseTiming();
            for (int frame = 0; frame < framesBetween; ++frame)
                bench.editor->makeFrame();
            state.ResumeTiming();
        }
        bench.driver.processor.withEngine([change](SamplerEngine& engine) { make(change, engine); });
        bench.editor->refresh();
        juce::Graphics g(bench.image);
        g.addTransform(juce::AffineTransform::scale(scale));
        bench.editor->paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
}

// Paints what one frame's read found changed, as the window would after the frame's repaints.
void paintChangedAreas(benchmark::State& state, int blockSize, Change change = Change::none,
                       float scale = 1.0f)
{
    EditorOnPlayingPackage bench;
    bench.image = bench.image.rescaled(static_cast<int>(scale * EditorLayout::width),
                                       static_cast<int>(scale * EditorLayout::height));
    juce::int64 changedPixels = 0;
    for (auto _ : state)
    {
        if (blockSize > 0)
        {
            state.PauseTiming();
            bench.driver.renderBlock(blockSize);
            state.ResumeTiming();
        }
        bench.driver.processor.withEngine([change](SamplerEngine& engine) { make(change, engine); });
        const auto changed = bench.editor->refresh();
        for (const auto& area : changed)
            changedPixels += static_cast<juce::int64>(area.getWidth()) * area.getHeight();
        if (changed.isEmpty())
            continue;
        juce::Graphics g(bench.image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(changed);
        bench.editor->paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter(static_cast<double>(changedPixels), benchmark::Counter::kAvgIterations);
}

void fullPaintWith64LoadedPads(benchmark::State& state)
{
    paintRepeatedly(state, Change::none);
}

void fullPaintWhileEveryPadChanges(benchmark::State& state)
{
    paintRepeatedly(state, Change::everyPadLitOrPutOut);
}

void fullPaintAfterEveryBankSwitch(benchmark::State& state)
{
    paintRepeatedly(state, Change::bank);
}

void fullPaintAfterSwitchingToABankNotShownLately(benchmark::State& state)
{
    paintRepeatedly(state, Change::unseenBank);
}

void fullPaintAfterSteppingToABankPreparedAhead(benchmark::State& state)
{
    paintRepeatedly(state, Change::unseenBank, 1.0f, 8);
}

void fullPaintAfterJumpingToABankDrawnAhead(benchmark::State& state)
{
    paintRepeatedly(state, Change::jumpThreeBanks, 1.0f, 32);
}

void fullPaintAfterEveryBankSwitchAtTwiceThePixels(benchmark::State& state)
{
    paintRepeatedly(state, Change::bank, 2.0f);
}

void steadyRepaintWhileOneVoicePlays(benchmark::State& state)
{
    paintChangedAreas(state, 512);
}

void bankSwitchRepaintingWhatChangedAtTwiceThePixels(benchmark::State& state)
{
    paintChangedAreas(state, 0, Change::bank, 2.0f);
}

void idleFrame(benchmark::State& state)
{
    paintChangedAreas(state, 0);
}
} // namespace

BENCHMARK(fullPaintWith64LoadedPads)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(fullPaintWhileEveryPadChanges)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(fullPaintAfterEveryBankSwitch)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(fullPaintAfterSwitchingToABankNotShownLately)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(fullPaintAfterSteppingToABankPreparedAhead)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(fullPaintAfterJumpingToABankDrawnAhead)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(fullPaintAfterEveryBankSwitchAtTwiceThePixels)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(steadyRepaintWhileOneVoicePlays)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(bankSwitchRepaintingWhatChangedAtTwiceThePixels)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(idleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
