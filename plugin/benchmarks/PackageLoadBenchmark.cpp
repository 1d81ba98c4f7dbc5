// Package load against its floor: loading a package of 64 clips (manifest, checks and decoding)
// against libsndfile decoding the same WAV files into memory on as many threads, timed
// interleaved in one run so that both see the same disk cache and machine load.
#include "TestPackageFiles.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
constexpr int clipCount = 64;
constexpr int rounds = 15;

// The shape of an exported song's package: one-shots of half a second beside loops of one and two
// bars at 120 BPM, stereo noise at 48 kHz, 64 clips on one bank (about 56 MB of decoded audio).
juce::File writeSongLikePackage(const TestPackageFiles::TempFolder& folder)
{
    juce::Random random(11);
    auto package = TestPackages::makePackage();
    for (int i = 0; i < clipCount; ++i)
    {
        const auto seconds = std::array{0.5, 2.0, 4.0}[static_cast<size_t>(i % 3)];
        PadClip clip;
        clip.clipId = "clip" + juce::String(i);
        clip.isLoop = seconds > 1.0;
        clip.audio.setSize(2, static_cast<int>(seconds * 48000.0));
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < clip.audio.getNumSamples(); ++s)
                clip.audio.setSample(c, s, 0.5f * (random.nextFloat() - 0.5f));
        package.clips.push_back(std::move(clip));
        TestPackages::addPad(package, i, i, juce::Colour(0xff000000u + static_cast<juce::uint32>(i)));
    }
    return TestPackageFiles::writePackage(folder.file("package/manifest.json"), package);
}

// The least that loading must do: each file opened and decoded whole into memory of its own, left
// uninitialised until the decoder fills it, and kept until every clip is decoded.
bool decodeWithLibsndfile(const juce::File& file, std::unique_ptr<float[]>& samples)
{
    SF_INFO info{};
    auto* sound = sf_open(file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sound == nullptr)
        return false;
    samples.reset(new float[static_cast<size_t>(info.frames * info.channels)]);
    const auto read = sf_readf_float(sound, samples.get(), info.frames);
    sf_close(sound);
    return read == info.frames;
}

bool decodeAllInParallel(const juce::Array<juce::File>& files, unsigned int threadCount)
{
    std::vector<std::unique_ptr<float[]>> decoded(static_cast<size_t>(files.size()));
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    const auto work = [&]
    {
        for (auto i = next++; i < files.size(); i = next++)
            if (!decodeWithLibsndfile(files[i], decoded[static_cast<size_t>(i)]))
                ok = false;
    };
    std::vector<std::thread> helpers;
    for (unsigned int t = 1; t < threadCount; ++t)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();
    return ok;
}

template <typename Work>
double millisecondsOf(Work&& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void packageLoadAgainstParallelDecode(benchmark::State& state)
{
    TestPackageFiles::TempFolder folder;
    const auto manifest = writeSongLikePackage(folder);
    const auto files = folder.file("package/clips").findChildFiles(juce::File::findFiles, false, "*.wav");
    const auto threadCount = SamplerPackageLoader::decodeThreadsFor(clipCount);

    for (auto _ : state)
    {
        std::vector<double> loads, floors;
        for (int round = 0; round < rounds; ++round)
        {
            floors.push_back(millisecondsOf(
                [&]
                {
                    if (!decodeAllInParallel(files, threadCount))
                        state.SkipWithError("libsndfile could not decode a clip");
                }));
            loads.push_back(millisecondsOf(
                [&]
                {
                    if (const auto loaded = TestPackageFiles::loadManifest(manifest); !loaded.ok)
                        state.SkipWithError(loaded.error.toRawUTF8());
                }));
        }
        state.counters["threads"] = threadCount;
        state.counters["load_ms"] = median(loads);
        state.counters["floor_ms"] = median(floors);
        state.counters["ratio"] = median(loads) / median(floors);
    }
}
} // namespace

BENCHMARK(packageLoadAgainstParallelDecode)->Unit(benchmark::kMillisecond)->Iterations(1);
