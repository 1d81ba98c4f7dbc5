// `ferrow process` on a three-minute song export (full mix and six stems at 44.1 kHz 24-bit, three
// MIDI files), whole and split into its costly parts: discovery, tempo analysis, the silence scan,
// the audio step (the ffmpeg runs) and the MIDI cleanup. Wall time is what counts here.
#include "analysis/alignment.hpp"
#include "analysis/bpm_detection.hpp"
#include "audio/child_process.hpp"
#include "console/console.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/stem_copies.hpp"
#include "fixtures/temp_dir.hpp"
#include "midi_cleanup/midi_cleanup.hpp"
#include "pipeline/pipeline_run.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace
{

using namespace ferrow;
namespace fs = std::filesystem;

// The song is written once per benchmark run, with six stems.
const fs::path& song_folder()
{
    static const fixtures::TempDir temp;
    static const fs::path folder = [&]
    {
        fixtures::SongSpec spec;
        spec.sample_rate = 44100;
        spec.format = fixtures::SampleFormat::PCM_24;
        spec.bars = 90;
        spec.leading_silence = 0.2;
        fixtures::SongFiles song = fixtures::write_song(temp.path() / "Long Song", spec);
        fixtures::add_stem_copies(song);
        return song.folder;
    }();
    return folder;
}

config::TavrinPrepConfig song_config(const fs::path& output)
{
    config::TavrinPrepConfig config;
    config.source_dir = song_folder();
    config.output_dir = output;
    return config;
}

void BM_FerrowProcess(benchmark::State& state)
{
    const fixtures::TempDir output;
    for (auto _ : state)
    {
        const auto run = child_process::run_captured(
            {FERROW_PROGRAM, "process", song_folder().string(), "--output-dir", output.path().string()});
        if (run.exit_status != 0)
            throw std::runtime_error("ferrow process failed: " + run.standard_error);
    }
}
BENCHMARK(BM_FerrowProcess)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_Discovery(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(discovery::discover_project(song_folder()));
}
BENCHMARK(BM_Discovery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TempoAnalysis(benchmark::State& state)
{
    const models::ProjectInventory inventory = discovery::discover_project(song_folder());
    for (auto _ : state)
        benchmark::DoNotOptimize(bpm_detection::analyze_rhythm(inventory));
}
BENCHMARK(BM_TempoAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SilenceScan(benchmark::State& state)
{
    const models::ProjectInventory inventory = discovery::discover_project(song_folder());
    const auto analysis = std::optional(bpm_detection::analyze_rhythm(inventory));
    for (auto _ : state)
        benchmark::DoNotOptimize(alignment::shared_silence_end(inventory, analysis));
}
BENCHMARK(BM_SilenceScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The audio step as the pipeline runs it: every file through ffmpeg, several at once.
void BM_AudioStep(benchmark::State& state)
{
    const fixtures::TempDir output;
    const config::TavrinPrepConfig config = song_config(output.path());
    const progress::ProgressCallback no_events;
    console::CaptureSink quiet;
    const console::ScopedSinks swap(quiet, quiet);
    pipeline::PipelineRun run{
        config, no_events, discovery::discover_project(song_folder()), {}, {}, {}, 0.2, {}, {}, {}};
    for (auto _ : state)
    {
        run.manifest.stems.clear();
        pipeline::process_audio(run);
    }
}
BENCHMARK(BM_AudioStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MidiCleanup(benchmark::State& state)
{
    const fixtures::TempDir output;
    const config::TavrinPrepConfig config = song_config(output.path());
    const models::ProjectInventory inventory = discovery::discover_project(song_folder());
    for (auto _ : state)
        for (const auto& midi : inventory.midi_files)
            midi_cleanup::cleanup_midi(midi.path,
                                       config.midi_dir() / midi_cleanup::cleaned_midi_name(midi.stem_type),
                                       0.2, 120.0, config);
}
BENCHMARK(BM_MidiCleanup)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
