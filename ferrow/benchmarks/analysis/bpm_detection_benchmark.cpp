// Tempo analysis of a three-minute 44.1 kHz stereo drums stem, whole and step by step, and of the
// whole export it belongs to, where beat 1 also weighs the full mix, the bass stem and the MIDI files.
#include "analysis/bpm_detection.hpp"
#include "discovery/discovery.hpp"
#include "dsp/audio_io.hpp"
#include "dsp/beat_track.hpp"
#include "dsp/onset.hpp"
#include "dsp/tempo.hpp"
#include "fixtures/arrangement.hpp"
#include "fixtures/song_synthesis.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
using namespace ferrow;

constexpr int rate = 44100;
constexpr double frame_rate = rate / 512.0;

// Written once per run into a temporary folder; 93 bars at 124 BPM last three minutes.
const std::filesystem::path& drums_stem()
{
    static const fixtures::TempDir dir;
    static const std::filesystem::path path = []
    {
        fixtures::SongSpec spec;
        spec.bpm = 124.0;
        spec.sample_rate = rate;
        spec.bars = 93;
        const auto truth = fixtures::song_truth(spec);
        const auto stem = dir.path() / "1 Drums.wav";
        fixtures::write_wav(stem,
                            fixtures::render_song(spec, truth, fixtures::arrange_song(spec, truth)).drums,
                            fixtures::SampleFormat::FLOAT);
        return stem;
    }();
    return path;
}

// The same song as a whole export: full mix, drums, bass and keys stems, and MIDI files.
const models::ProjectInventory& song_export()
{
    static const fixtures::TempDir dir;
    static const models::ProjectInventory inventory = []
    {
        fixtures::SongSpec spec;
        spec.bpm = 124.0;
        spec.sample_rate = rate;
        spec.bars = 93;
        return discovery::discover_project(fixtures::write_song(dir.path() / "Song", spec).folder);
    }();
    return inventory;
}

const std::vector<float>& samples()
{
    static const auto decoded = dsp::decode_mono(drums_stem()).samples;
    return decoded;
}

const std::vector<float>& envelope()
{
    static const auto onset_envelope = dsp::onset_strength(samples(), rate);
    return onset_envelope;
}

// Peak resident memory of one analysis, measured in a child process so that nothing this process
// holds (the rendered song, earlier benchmarks) counts beyond what the child starts with.
double analysis_peak_megabytes()
{
    const pid_t child = fork();
    if (child == 0)
    {
        bpm_detection::analyze_bpm(drums_stem());
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void analyze_bpm(benchmark::State& state)
{
    drums_stem();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bpm_detection::analyze_bpm(drums_stem()));
    }
    state.counters["peak_MB"] = analysis_peak_megabytes();
}

// The tempo analysis of the export's drums stem with every cue for beat 1; set against analyze_bpm
// on the same stem, the cues' share of the time.
void analyze_rhythm(benchmark::State& state)
{
    song_export();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bpm_detection::analyze_rhythm(song_export()));
    }
}

void onset_strength(benchmark::State& state)
{
    samples();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dsp::onset_strength(samples(), rate));
    }
}

void tempo(benchmark::State& state)
{
    envelope();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dsp::estimate_tempo(envelope(), frame_rate));
    }
}

void beats(benchmark::State& state)
{
    envelope();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dsp::track_beats(envelope(), 124.0, frame_rate));
    }
}

void onsets(benchmark::State& state)
{
    const auto picking = dsp::default_onset_picking(rate, 512);
    envelope();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dsp::detect_onsets(envelope(), picking, true));
    }
}

void tempogram(benchmark::State& state)
{
    envelope();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dsp::average_tempogram(envelope(), 384));
    }
}

BENCHMARK(analyze_bpm)->Unit(benchmark::kMillisecond);
BENCHMARK(analyze_rhythm)->Unit(benchmark::kMillisecond);
BENCHMARK(onset_strength)->Unit(benchmark::kMillisecond);
BENCHMARK(tempo)->Unit(benchmark::kMillisecond);
BENCHMARK(beats)->Unit(benchmark::kMillisecond);
BENCHMARK(onsets)->Unit(benchmark::kMillisecond);
BENCHMARK(tempogram)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
