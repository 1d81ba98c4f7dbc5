// Reading, cleaning and writing a large song file: 16 tracks of 1250 notes each.

#include "fixtures/temp_dir.hpp"
#include "midi/midi_writer.hpp"
#include "midi_cleanup/midi_cleanup.hpp"

#include <benchmark/benchmark.h>
#include <random>

namespace
{

using namespace ferrow;

// The fixed seed gives the same 20,000 notes on each run with the same standard library, so
// timings stay comparable.
midi::MidiFile large_song()
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pitch(30, 90);
    std::uniform_real_distribution<double> length(0.02, 0.8);
    midi::MidiFile file;
    file.resolution = 480;
    // Tempos are in microseconds per beat at ticks of 480 per beat: 120 BPM from the start, 125
    // from beat 100 and about 115.4 from beat 200.
    file.tempo_changes = {{0, 500000}, {48000, 480000}, {96000, 520000}};
    file.time_signatures = {{4, 4, 0.0}};
    for (int track = 0; track < 16; ++track)
    {
        midi::Instrument instrument;
        instrument.name = "part " + std::to_string(track);
        instrument.is_drum = track == 9;
        instrument.program = track * 5;
        for (int n = 0; n < 1250; ++n)
        {
            // Each track starts 10 ms after the one before it. Notes begin 0.1 s apart but last up
            // to 0.8 s, so many overlap within a track.
            const double start = 0.1 * n + 0.01 * track;
            instrument.notes.push_back({pitch(rng), 100, start, start + length(rng)});
            // Every tenth note adds a controller event, 125 per track; the modulo keeps values
            // within MIDI's 0 to 127, so n = 130 gives 2.
            if (n % 10 == 0)
                instrument.control_changes.push_back({7, n % 128, start});
        }
        file.instruments.push_back(std::move(instrument));
    }
    return file;
}

// The input is written once, outside the timing, and the output has another name, so each pass
// cleans the same notes.
void BM_ReadCleanWriteLargeSong(benchmark::State& state)
{
    const fixtures::TempDir dir;
    const std::filesystem::path input = dir.path() / "song.mid";
    midi::write_midi_file(input, large_song());
    config::TavrinPrepConfig config;
    config.source_dir = dir.path();
    for (auto _ : state)
    {
        const models::MIDICleanupResult result = midi_cleanup::cleanup_midi(
            input, config.midi_dir() / "midi_song.cleaned.mid", 1.0, 120.0, config);
        benchmark::DoNotOptimize(result.notes_removed_short);
    }
}
BENCHMARK(BM_ReadCleanWriteLargeSong)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
