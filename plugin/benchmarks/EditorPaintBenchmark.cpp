// A full repaint of the editor with JUCE's software renderer: 64 loaded pads of 8-second stereo
// clips, one of them sounding, must stay within 8 ms (median) so the 41 ms redraw never stalls
// the message thread. The repaint copies waveform previews only, never clip audio. The second case
// lights every pad up or puts it out before each repaint, so no pad picture can be reused (only the
// layers it is made of). The third switches between two banks whose pads differ in colour and name,
// so every pad is drawn from nothing, as on a bank switch or a package load.
#include "EditorImage.h"
#include "EngineQuestions.h"
#include "ProcessorDriver.h"

#include <benchmark/benchmark.h>

using namespace EngineQuestions;

namespace
{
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
        TestPackages::addPad(package, pad, pad,
                             juce::Colour::fromHSV(static_cast<float>(pad) / 64.0f, 0.7f, 0.9f, 1.0f),
                             "Loop " + juce::String(pad + 1) + " drums");
    }
    auto second = package.banks.front();
    second.index = 1;
    second.name = "Second";
    for (auto& pad : second.pads)
    {
        pad.colour = pad.colour.withRotatedHue(0.5f);
        pad.name = "Fill " + pad.name;
    }
    package.banks.push_back(second);
    return package;
}

enum class Change
{
    none,
    everyPadLitOrPutOut,
    bank
};

void paintRepeatedly(benchmark::State& state, Change change)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    TestPackages::Driver driver;
    driver.install(packageOf64EightSecondClips());
    EditorImage::pressPadsAndPlay(driver.processor, {5});
    auto& processor = driver.processor;

    const std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    juce::Image image(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true,
                      juce::SoftwareImageType());
    for (auto _ : state)
    {
        processor.withEngine(
            [change](SamplerEngine& engine)
            {
                if (change == Change::everyPadLitOrPutOut)
                    for (int pad = 0; pad < PadBank::numPads; ++pad)
                        SamplerEngineTestAccess::setPadLit(engine, pad, !engine.isPadLit(pad));
                if (change == Change::bank)
                    engine.setCurrentBank(1 - engine.getCurrentBank());
            });
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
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
