// The audio thread must only wait for the package swap, never for decoding: the longest
// processBlock seen while 64-clip packages of 4-second clips load on another thread.
#include "TestPackageFiles.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace
{
// Writes 64 stereo clips of 192000 samples per channel, about 98 MB at 32 bits per sample, so that
// a load takes noticeable time. Pad i plays clip i on note 36 + i, giving notes 36 to 99.
juce::File writeLargePackage(const TestPackageFiles::TempFolder& folder)
{
    const std::vector<std::vector<float>> audio(2, std::vector<float>(4 * 48000, 0.01f));
    juce::String clips, pads;
    for (int i = 0; i < 64; ++i)
    {
        const auto file = folder.file("clips/clip" + juce::String(i) + ".wav");
        TestPackageFiles::writeAudio(file, audio, 48000.0, 32, true);
        // Each entry but the first puts a comma before itself, which keeps both JSON arrays valid
        // without trimming.
        clips << (i > 0 ? "," : "") << R"({"clip_id": "c)" << i << R"(", "clip_path": ")"
              << file.getFullPathName() << R"(", "is_loop": true})";
        pads << (i > 0 ? "," : "") << R"({"pad_index": )" << i << R"(, "note": )" << 36 + i
             << R"(, "clip_id": "c)" << i << R"(", "empty": false})";
    }
    const auto manifest = folder.file("manifest.json");
    TestPackageFiles::writeText(manifest, R"({"bpm": 120, "clips": [)" + clips +
                                              R"(], "banks": [{"pads": [)" + pads + "]}]}");
    return manifest;
}

// Renders blocks on an audio thread, pressing 8 pads per block, until `work` returns; gives the
// longest processBlock in milliseconds.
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
    const auto manifest = writeLargePackage(folder);
    TavrinSamplerAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::String error;
    // Loaded once before measuring, so that the baseline also renders this package.
    processor.loadPackage(manifest, error);

    for (auto _ : state)
    {
        // The same thread load without package loads tells scheduling noise from lock waits.
        const auto baseline = longestBlockWhile(processor, [] { juce::Thread::sleep(1500); });
        const auto duringLoads = longestBlockWhile(processor,
                                                   [&]
                                                   {
                                                       for (int load = 0; load < 3; ++load)
                                                           if (!processor.loadPackage(manifest, error))
                                                               state.SkipWithError(error.toRawUTF8());
                                                   });
        // The two counters are the result; the iteration time mostly reflects the sleep and the
        // loads.
        state.counters["longest_block_ms_no_loads"] = baseline;
        state.counters["longest_block_ms_during_loads"] = duringLoads;
    }
}
} // namespace

// One iteration is enough, since it already spans 1.5 s of baseline blocks and three full loads.
BENCHMARK(longestBlockDuringLoads)->Unit(benchmark::kMillisecond)->Iterations(1);
