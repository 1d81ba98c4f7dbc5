// The sampler export of a processed three-minute song (six stems and the full mix as 48 kHz stereo
// float WAV, 120 BPM, 90 bars) on one core: the candidate collection, from the section list to the
// thinned candidates, and the whole export with its clip files. The goal is the whole export within
// 3 s; detection is its costly part. Counters give the candidates kept per stem type and in total.
#include "export/sampler/candidate_collection.hpp"
#include "export/sampler/clip_detection.hpp"
#include "export/sampler/clip_naming.hpp"
#include "export/sampler/sampler_export.hpp"
#include "fixtures/arrangement.hpp"
#include "fixtures/song_synthesis.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "models/model_json.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

namespace
{

using namespace ferrow;
namespace fs = std::filesystem;

fixtures::RenderedSong render(std::uint32_t seed)
{
    fixtures::SongSpec spec;
    spec.bars = 90;
    spec.seed = seed;
    const fixtures::SongTruth truth = fixtures::song_truth(spec);
    return fixtures::render_song(spec, truth, fixtures::arrange_song(spec, truth));
}

// Six stems that differ from each other: the generator's drums, bass and keys, drums of another seed
// half a beat late as percussion, keys swelling and fading every eight bars as a synth, and the keys
// reversed as a pad.
struct ProcessedSong
{
    fixtures::TempDir folder;
    config::TavrinPrepConfig config;
    models::ProcessingManifest manifest;
};

void add_stem(ProcessedSong& song, const std::string& name, models::StemType stem_type,
              const fixtures::AudioData& audio)
{
    const fs::path path = song.config.stems_dir() / name;
    fixtures::write_wav(path, audio, fixtures::SampleFormat::FLOAT);
    song.manifest.stems.push_back({path, stem_type, false, {}});
}

std::unique_ptr<ProcessedSong> write_processed_song()
{
    auto written = std::make_unique<ProcessedSong>();
    ProcessedSong& song = *written;
    {
        song.config.source_dir = song.folder.path();
        song.config.output_dir = "processed";
        fs::create_directories(song.config.stems_dir());
        fs::create_directories(song.config.reports_dir());
        song.manifest.song_title = "Benchmark Song";
        song.manifest.bpm = 120.0;

        const fixtures::RenderedSong first = render(1);
        const fixtures::RenderedSong second = render(2);
        const auto channels = static_cast<std::size_t>(first.keys.channels);
        const std::size_t frames = first.keys.frames();

        fixtures::AudioData percussion = second.drums;
        const std::size_t late = static_cast<std::size_t>(second.drums.sample_rate / 4) * channels;
        std::rotate(percussion.samples.rbegin(),
                    percussion.samples.rbegin() + static_cast<std::ptrdiff_t>(late),
                    percussion.samples.rend());
        fixtures::AudioData synth = first.keys;
        const double swell_frames = 16.0 * static_cast<double>(synth.sample_rate);
        for (std::size_t f = 0; f < frames; ++f)
        {
            const auto gain = static_cast<float>(
                0.55 + 0.45 * std::sin(2.0 * std::numbers::pi * static_cast<double>(f) / swell_frames));
            for (std::size_t c = 0; c < channels; ++c)
            {
                synth.samples[f * channels + c] *= gain;
            }
        }
        fixtures::AudioData pad = first.keys;
        std::reverse(pad.samples.begin(), pad.samples.end());

        add_stem(song, "00_full_mix.wav", models::StemType::FULL_MIX, first.mix);
        add_stem(song, "01_drums.wav", models::StemType::DRUMS, first.drums);
        add_stem(song, "02_bass.wav", models::StemType::BASS, first.bass);
        add_stem(song, "03_keys.wav", models::StemType::KEYBOARD, first.keys);
        add_stem(song, "04_percussion.wav", models::StemType::PERCUSSION, percussion);
        add_stem(song, "05_synth.wav", models::StemType::SYNTH, synth);
        add_stem(song, "06_pad.wav", models::StemType::PAD, pad);

        // Eight sections as section detection reports them, 2 s per bar.
        const std::pair<const char*, int> sections[] = {{"intro", 8},  {"verse", 16},  {"chorus", 16},
                                                        {"verse", 12}, {"chorus", 16}, {"bridge", 8},
                                                        {"drop", 8},   {"outro", 6}};
        models::SectionDetectionResult report;
        int bar = 0;
        for (const auto& [label, bars] : sections)
        {
            report.sections.push_back({label, bar * 2.0, (bar + bars) * 2.0, bar + 1, bar + bars, 0.8});
            bar += bars;
        }
        std::ofstream(song.config.reports_dir() / "sections.json") << models::to_json(report).dump(2);
    }
    return written;
}

// Written once per benchmark run.
const ProcessedSong& processed_song()
{
    static const std::unique_ptr<ProcessedSong> song = write_processed_song();
    return *song;
}

void report_counts(benchmark::State& state, const sampler::CandidateCollection& collection)
{
    state.counters["candidates"] = static_cast<double>(collection.clips.size());
    state.counters["warnings"] = static_cast<double>(collection.warnings.size());
    for (const auto& stem : processed_song().manifest.stems)
    {
        const auto count = std::count_if(collection.clips.begin(), collection.clips.end(),
                                         [&](const auto& clip) { return clip.stem_type == stem.stem_type; });
        if (stem.stem_type != models::StemType::FULL_MIX)
        {
            state.counters[std::string(sampler::stem_label(stem.stem_type))] = static_cast<double>(count);
        }
    }
}

void BM_CollectCandidatesWithSections(benchmark::State& state)
{
    const ProcessedSong& song = processed_song();
    sampler::CandidateCollection collection;
    for (auto _ : state)
    {
        const auto sections = sampler::load_sections(song.config, song.manifest, 120.0);
        collection = sampler::collect_candidates(song.manifest, song.config, sections, 120.0);
    }
    report_counts(state, collection);
}
BENCHMARK(BM_CollectCandidatesWithSections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Without sections the whole song is one section: the most loop candidates per stem.
void BM_CollectCandidatesWholeSong(benchmark::State& state)
{
    const ProcessedSong& song = processed_song();
    const std::vector<models::Section> whole_song = {{"full_song", 0.0, 181.0, 1, 91, 0.2}};
    sampler::CandidateCollection collection;
    for (auto _ : state)
    {
        collection = sampler::collect_candidates(song.manifest, song.config, whole_song, 120.0);
    }
    report_counts(state, collection);
}
BENCHMARK(BM_CollectCandidatesWholeSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole export as the command runs it: detection, every clip file, the manifest and its copy.
void BM_ExportSamplerPackage(benchmark::State& state)
{
    const ProcessedSong& song = processed_song();
    models::SamplerExportResult result;
    for (auto _ : state)
    {
        result = sampler::run_export_sampler(song.manifest, song.config).first;
    }
    state.counters["clips"] = static_cast<double>(result.clips_created);
    state.counters["banks"] = static_cast<double>(result.banks_created);
}
BENCHMARK(BM_ExportSamplerPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One stem, decoding included: the drum stem, which also offers one-shots.
void BM_DetectDrumStem(benchmark::State& state)
{
    const ProcessedSong& song = processed_song();
    const auto sections = sampler::load_sections(song.config, song.manifest, 120.0);
    std::size_t clips = 0;
    for (auto _ : state)
    {
        clips = sampler::detect_stem_clips(song.manifest.stems[1].output_path, models::StemType::DRUMS,
                                           sections, 120.0)
                    .size();
    }
    state.counters["candidates"] = static_cast<double>(clips);
}
BENCHMARK(BM_DetectDrumStem)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
