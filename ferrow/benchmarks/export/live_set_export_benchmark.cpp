// The Live Set export of a three-minute song at 120 BPM (8 stems, 6 MIDI parts of 960 notes, a beat
// every half second) from a template of 2 MB of XML, on one core: reading the template, shaping it,
// building every clip with its warp markers and writing the gzip file. The goal is 0.3 s per export.
// Counters give the template's size and the clips built.
#include "export/als/live_set_export.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "midi/midi_writer.hpp"
#include "support/live_set_template.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{

using namespace ferrow;
namespace fs = std::filesystem;
using models::StemType;

// At 120 BPM these 180 seconds hold 360 beats; the stem length, the note spacing and the beat list
// all derive from this value.
constexpr double song_seconds = 180.0;
constexpr std::size_t template_bytes_wanted = std::size_t{2} << 20;

// The paths in config and manifest point into folder, so the three stay together for as long as
// exports run.
struct ProcessedSong
{
    fixtures::TempDir folder;
    config::TavrinPrepConfig config;
    models::ProcessingManifest manifest;
    std::size_t template_size = 0;
};

// Grows the template's tracks until its text reaches 2 MB.
als::test::TemplateSpec two_megabyte_template()
{
    als::test::TemplateSpec spec;
    spec.tracks = {als::test::audio("Drums", true),    als::test::audio("Bass", true),
                   als::test::audio("Synth", true),    als::test::audio("FX", true),
                   als::test::audio("Other", true),    als::test::midi("MIDI Drums", true),
                   als::test::midi("MIDI Bass", true), als::test::midi("MIDI Synth", true),
                   als::test::midi("MIDI FX", true),   als::test::midi("MIDI (Song)", true),
                   {"ReturnTrack", "A-Reverb"},        {"ReturnTrack", "B-Delay"},
                   {"MasterTrack", "Master"}};
    // Two trial renderings give the cost of a parameter: the first uses the spec's default count,
    // which the subtraction takes to be one per track, the second uses two. The difference is what
    // one more parameter on every track adds, and it must not be zero because it becomes the
    // divisor below.
    const std::size_t one_parameter = als::test::template_xml(spec).size();
    spec.parameters_per_track = 2;
    const std::size_t per_parameter = als::test::template_xml(spec).size() - one_parameter;
    // The division rounds down and the added one lifts the parameters alone past the goal. If one
    // parameter across all tracks took 13,000 bytes, 2,097,152 / 13,000 gives 161, and 162
    // parameters make 2,106,000 bytes.
    spec.parameters_per_track = static_cast<int>(template_bytes_wanted / per_parameter) + 1;
    return spec;
}

// Writes 180 * 8000 = 1,440,000 frames of silence and lists the file in the manifest. The stems
// folder has to exist by then, so write_processed_song creates it first.
void add_stem(ProcessedSong& song, const std::string& name, StemType type)
{
    const fs::path path = song.config.stems_dir() / name;
    constexpr int rate = 8000; // the export reads headers only; the length is what matters
    fixtures::write_wav(path, fixtures::silence(1, rate, static_cast<std::size_t>(song_seconds * rate)),
                        fixtures::SampleFormat::FLOAT);
    song.manifest.stems.push_back({path, type, false, {}});
}

void add_midi(ProcessedSong& song, const std::string& name, StemType type)
{
    const fs::path path = song.config.midi_dir() / name;
    midi::MidiFile file;
    midi::Instrument part;
    for (int i = 0; i < 960; ++i)
    {
        // Notes start every 180 / 960 = 0.1875 s and last 0.1 s, so none overlaps the next.
        // Pitches climb from 36 to 59 and start over every 24 notes, or 4.5 s.
        const double start = i * song_seconds / 960.0;
        part.notes.push_back({36 + i % 24, 100, start, start + 0.1});
    }
    file.instruments = {part};
    midi::write_midi_file(path, file);
    song.manifest.midi_files.push_back({path, type, false, {}});
}

// The song lives on the heap and is handed over by pointer, so the folder's owner is neither
// copied nor moved. source_dir is set before the config is asked for the stem and MIDI folders.
std::unique_ptr<ProcessedSong> write_processed_song()
{
    auto song = std::make_unique<ProcessedSong>();
    song->config.source_dir = song->folder.path() / "Song";
    fs::create_directories(song->config.stems_dir());
    fs::create_directories(song->config.midi_dir());
    song->manifest.song_title = "Benchmark Song";
    song->manifest.bpm = 120.0;
    song->manifest.offset_seconds = 0.25;
    song->manifest.downbeat_time = 0.25;
    // Beats run from 0.25 to 179.75 s, 360 in all, starting on the downbeat set above. Both 0.25
    // and 0.5 are exact in binary, so the repeated addition does not drift.
    for (double beat = 0.25; beat < song_seconds; beat += 0.5)
    {
        song->manifest.beat_times.push_back(beat);
    }
    const std::vector<std::pair<const char*, StemType>> stems = {
        {"00_full_mix.wav", StemType::FULL_MIX}, {"01_drums.wav", StemType::DRUMS},
        {"02_bass.wav", StemType::BASS},         {"03_vocals.wav", StemType::VOCALS},
        {"04_synth.wav", StemType::SYNTH},       {"05_guitar.wav", StemType::GUITAR},
        {"06_keyboard.wav", StemType::KEYBOARD}, {"07_pad.wav", StemType::PAD}};
    for (const auto& [name, type] : stems)
    {
        add_stem(*song, name, type);
    }
    for (const auto& [name, type] :
         std::vector<std::pair<const char*, StemType>>{{"drums.mid", StemType::DRUMS},
                                                       {"bass.mid", StemType::BASS},
                                                       {"synth.mid", StemType::SYNTH},
                                                       {"keyboard.mid", StemType::KEYBOARD},
                                                       {"lead.mid", StemType::LEAD},
                                                       {"vocals.mid", StemType::VOCALS}})
    {
        add_midi(*song, name, type);
    }
    const als::test::TemplateSpec spec = two_megabyte_template();
    // Measured on the XML text of the same spec that write_template receives, not on the file it
    // leaves on disk.
    song->template_size = als::test::template_xml(spec).size();
    song->config.als_template = als::test::write_template(song->folder.path() / "template.als", spec);
    return song;
}

// Song and template are written before the loop, so only export_als is timed. The result is
// declared outside the loop because the counters read the last export's track counts after it
// ends.
void BM_ExportLiveSet(benchmark::State& state)
{
    const auto song = write_processed_song();
    als::LiveSetExport exported;
    for (auto _ : state)
    {
        exported = als::export_als(song->manifest, song->config, {});
        benchmark::DoNotOptimize(exported);
    }
    state.counters["template_bytes"] = static_cast<double>(song->template_size);
    state.counters["audio_clips"] = static_cast<double>(exported.result.tracks_created);
    state.counters["midi_clips"] = static_cast<double>(exported.result.midi_tracks_created);
}
// Iterations go on until at least 2 s have been measured; at 0.3 s per export that takes about
// seven.
BENCHMARK(BM_ExportLiveSet)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
