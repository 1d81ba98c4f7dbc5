// A full repaint of the editor with JUCE's software renderer: 64 loaded pads of 8-second stereo
// clips, one of them sounding, must stay within 8 ms (median) so the 41 ms redraw never stalls
// the message thread. The repaint copies waveform previews only, never clip audio. The second case
// changes the look of every pad before each repaint, so no pad picture can be reused.
#include "EditorImage.h"
#include "TestPackages.h"

#include <benchmark/benchmark.h>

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
    return package;
}

void paintRepeatedly(benchmark::State& state, bool changeEveryPad)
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
        if (changeEveryPad)
        {
            const juce::ScopedLock lock(processor.processorLock);
            for (auto& lit : processor.padActive)
                lit = !lit;
        }
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
}

void fullPaintWith64LoadedPads(benchmark::State& state)
{
    paintRepeatedly(state, false);
}

void fullPaintWhileEveryPadChanges(benchmark::State& state)
{
    paintRepeatedly(state, true);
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
