// Section detection of generated three- and ten-minute song exports (44.1 kHz stereo full mix,
// stems and MIDI files, whose parts change from section to section): decoding, detection from the
// mix alone and from all the files, detection on the decoded signals, and the peak memory of one
// whole detection; and detection on 15 and 60 minutes of silence, which must cost in proportion.
#include "analysis/bar_grid.hpp"
#include "analysis/section_detection.hpp"
#include "dsp/audio_stream.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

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

struct Song
{
    sections::SongSources sources;
    std::vector<double> bar_times;
};

// Written once per run into a temporary folder.
const Song& song(int minutes)
{
    static const fixtures::TempDir dir;
    static std::map<int, Song> songs;
    auto& found = songs[minutes];
    if (found.sources.mix.empty())
    {
        const auto files =
            fixtures::write_song(dir.path() / fmt::format("Song {}", minutes), song_of_minutes(minutes));
        found = {{files.full_mix, files.stems, files.midi_files}, files.truth.bar_downbeat_times};
    }
    return found;
}

sections::SongSources mix_only(int minutes)
{
    return {song(minutes).sources.mix, {}, {}};
}

const sections::SongSignals& decoded(int minutes)
{
    static std::map<int, sections::SongSignals> signals;
    auto& found = signals[minutes];
    if (found.mix.empty())
    {
        std::vector<std::string> skipped;
        found = sections::load_song_signals(song(minutes).sources, skipped);
    }
    return found;
}

constexpr const char* peak_memory_flag = "--peak-memory-of";

// Peak resident memory of one detection from all files, in a fresh run of this program: a forked
// child would start with everything this process holds (the rendered songs among it).
double detection_peak_megabytes(int minutes)
{
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto& files = song(minutes).sources;
    const std::string command =
        fmt::format("'{}' {} '{}'", self.string(), peak_memory_flag, files.mix.parent_path().string());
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
    const Song& files = song(minutes);
    for (auto _ : state)
    {
        std::vector<std::string> skipped;
        benchmark::DoNotOptimize(sections::detect_sections(files.sources, files.bar_times, skipped));
    }
    state.counters["peak_MB"] = detection_peak_megabytes(minutes);
}

void detect_sections_from_mix(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    const auto sources = mix_only(minutes);
    for (auto _ : state)
    {
        std::vector<std::string> skipped;
        benchmark::DoNotOptimize(sections::detect_sections(sources, song(minutes).bar_times, skipped));
    }
}

void decode(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    const auto& mix = song(minutes).sources.mix;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dsp::decode_mono_streaming(mix, sections::analysis_rate));
    }
}

void detect_sections_in(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    decoded(minutes);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sections::detect_sections_in(decoded(minutes), song(minutes).bar_times));
    }
}

void detect_sections_in_silence(benchmark::State& state)
{
    const auto seconds = static_cast<double>(state.range(0) * 60);
    const sections::SongSignals silence{
        std::vector<float>(static_cast<std::size_t>(seconds) * sections::analysis_rate, 0.0f), {}, {}};
    const auto bar_times = bar_grid::steady_bar_times(120.0, 0.0, 0.0, seconds);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sections::detect_sections_in(silence, bar_times));
    }
}

BENCHMARK(detect_sections)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(detect_sections_from_mix)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(decode)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(detect_sections_in)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(detect_sections_in_silence)->Arg(15)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == peak_memory_flag)
    {
        const std::filesystem::path folder = argv[2];
        sections::SongSources sources{folder / "0 Demo Song.wav",
                                      {folder / "1 Drums.wav", folder / "2 Bass.wav", folder / "3 Keys.wav"},
                                      {folder / "Drums.mid", folder / "Bass.mid", folder / "Keys.mid"}};
        std::vector<std::string> skipped;
        sections::detect_sections(sources, bar_grid::steady_bar_times(bpm, 0.0, 0.0, 3600.0), skipped);
        fmt::print("{:.1f}\n", own_peak_megabytes());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
