// The audio thread must only wait for the package swap, never for decoding or freeing: the longest
// processBlock seen while 1000 loads alternate between two packages on another thread, against the
// longest over as long a time without loads.
#include "TestPackageFiles.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace
{
constexpr size_t loads = 1000;

// 64 looping clips of `seconds` stereo float audio, all on the first bank.
juce::File writePackage(const TestPackageFiles::TempFolder& folder, const juce::String& name, double seconds)
{
    const std::vector<std::vector<float>> audio(
        2, std::vector<float>(static_cast<size_t>(seconds * 48000), 0.01f));
    juce::String clips, pads;
    for (int i = 0; i < 64; ++i)
    {
        const auto file = folder.file(name + "/clips/clip" + juce::String(i) + ".wav");
        TestPackageFiles::writeAudio(file, audio, 48000.0, 32, true);
        clips << (i > 0 ? "," : "") << R"({"clip_id": "c)" << i << R"(", "clip_path": ")"
              << file.getFullPathName() << R"(", "is_loop": true})";
        pads << (i > 0 ? "," : "") << R"({"pad_index": )" << i << R"(, "note": )" << 36 + i
             << R"(, "clip_id": "c)" << i << R"(", "empty": false})";
    }
    const auto manifest = folder.file(name + "/manifest.json");
    TestPackageFiles::writeText(manifest, R"({"bpm": 120, "clips": [)" + clips +
                                              R"(], "banks": [{"pads": [)" + pads + "]}]}");
    return manifest;
}

// Renders 512-frame blocks on an audio thread, pressing 8 pads per block, until `work` returns;
// gives the longest processBlock in milliseconds.
template <typename Work>
double longestBlockWhile(TavrinSamplerAudioProcessor& processor, Work&& work)
{
    // The flag is shared by both threads and therefore atomic. The plain double below is written
    // by the audio thread alone and read here after join(), which orders the two accesses.
    std::atomic<bool> running{true};
    double longest = 0.0;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (running)
            {
                midi.clear();
                // Presses every eighth pad: notes 36, 44 and so on up to 92.
                for (int pad = 0; pad < 64; pad += 8)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 36 + pad, static_cast<juce::uint8>(100)), 0);
                // The clock surrounds processBlock alone, so a wait for a lock inside it counts
                // while building the MIDI does not.
                const auto start = juce::Time::getMillisecondCounterHiRes();
                processor.processBlock(buffer, midi);
                longest = std::max(longest, juce::Time::getMillisecondCounterHiRes() - start);
            }
        });
    work();
    running = false;
    audio.join();
    return longest;
}

void longestBlockDuringLoads(benchmark::State& state)
{
    TestPackageFiles::TempFolder folder;
    const std::array<juce::File, 2> manifests = {writePackage(folder, "a", 0.5),
                                                 writePackage(folder, "b", 0.25)};
    TavrinSamplerAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::String error;
    processor.loadPackage(manifests[0], error);

    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto duringLoads =
            longestBlockWhile(processor,
                              [&]
                              {
                                  for (size_t load = 0; load < loads; ++load)
                                      if (!processor.loadPackage(manifests[load % 2], error))
                                          state.SkipWithError(error.toRawUTF8());
                              });
        const auto loadingMs = juce::Time::getMillisecondCounterHiRes() - started;
        // The same thread load for as long without package loads tells scheduling noise from lock waits.
        const auto baseline =
            longestBlockWhile(processor, [&] { juce::Thread::sleep(static_cast<int>(loadingMs)); });
        state.counters["loads"] = loads;
        state.counters["loading_s"] = loadingMs / 1000.0;
        state.counters["longest_block_ms_no_loads"] = baseline;
        state.counters["longest_block_ms_during_loads"] = duringLoads;
        state.counters["ratio"] = duringLoads / baseline;
    }
}
} // namespace

// One iteration is enough, since it already spans 1.5 s of baseline blocks and three full loads.
BENCHMARK(longestBlockDuringLoads)->Unit(benchmark::kMillisecond)->Iterations(1);
