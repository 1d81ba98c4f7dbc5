// Section detection of generated three- and ten-minute songs (44.1 kHz stereo full mix whose parts
// change from section to section): decoding, detection on the decoded samples, both together, and
// the peak memory of one whole detection.
#include "analysis/section_detection.hpp"
#include "dsp/audio_stream.hpp"
#include "fixtures/arrangement.hpp"
#include "fixtures/song_synthesis.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace
{
using namespace ferrow;

constexpr double bpm = 124.0;

// 31 bars at 124 BPM last a minute; the parts change every 4 or 8 bars, in a cycle of keys alone,
// drums and bass, everything, bass and keys.
fixtures::SongSpec song_of_minutes(int minutes)
{
    fixtures::SongSpec spec;
    spec.bpm = bpm;
    spec.sample_rate = 44100;
    spec.bars = 31 * minutes;
    const std::vector<fixtures::SectionSpec> cycle = {
        {4, false, false, true}, {8, true, true, false}, {8, true, true, true}, {4, false, true, true}};
    for (int bars = 0; bars < spec.bars;)
    {
        for (const auto& section : cycle)
        {
            spec.sections.push_back(section);
            bars += section.bars;
        }
    }
    return spec;
}

// Written once per run into a temporary folder.
const std::filesystem::path& full_mix(int minutes)
{
    static const fixtures::TempDir dir;
    static std::map<int, std::filesystem::path> paths;
    auto& path = paths[minutes];
    if (path.empty())
    {
        const auto spec = song_of_minutes(minutes);
        const auto truth = fixtures::song_truth(spec);
        path = dir.path() / fmt::format("0 Song {}.wav", minutes);
        fixtures::write_wav(path, fixtures::render_song(spec, truth, fixtures::arrange_song(spec, truth)).mix,
                            fixtures::SampleFormat::FLOAT);
    }
    return path;
}

const std::vector<float>& decoded(int minutes)
{
    static std::map<int, std::vector<float>> samples;
    auto& found = samples[minutes];
    if (found.empty())
    {
        found = dsp::decode_mono_streaming(full_mix(minutes), sections::analysis_rate).samples;
    }
    return found;
}

constexpr const char* peak_memory_flag = "--peak-memory-of";

// Peak resident memory of one detection, in a fresh run of this program: a forked child would start
// with everything this process holds (the rendered songs among it).
double detection_peak_megabytes(int minutes)
{
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command =
        fmt::format("'{}' {} '{}'", self.string(), peak_memory_flag, full_mix(minutes).string());
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    double megabytes = 0.0;
    if (!pipe || std::fscanf(pipe.get(), "%lf", &megabytes) != 1)
    {
        return -1.0;
    }
    return megabytes;
}

// VmHWM of this process, in megabytes.
double own_peak_megabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmHWM:")
        {
            double kilobytes = 0.0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
    }
    return -1.0;
}

void detect_sections(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    full_mix(minutes);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sections::detect_sections(full_mix(minutes), bpm));
    }
    state.counters["peak_MB"] = detection_peak_megabytes(minutes);
}

void decode(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    full_mix(minutes);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dsp::decode_mono_streaming(full_mix(minutes), sections::analysis_rate));
    }
}

void detect_sections_in(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    decoded(minutes);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sections::detect_sections_in(decoded(minutes), bpm));
    }
}

BENCHMARK(detect_sections)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(decode)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(detect_sections_in)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == peak_memory_flag)
    {
        sections::detect_sections(argv[2], bpm);
        fmt::print("{:.1f}\n", own_peak_megabytes());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
