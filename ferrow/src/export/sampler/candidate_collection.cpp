#include "export/sampler/candidate_collection.hpp"

#include "console/spinner.hpp"
#include "dsp/parallel_each.hpp"
#include "export/sampler/clip_audio.hpp"
#include "export/sampler/clip_candidates.hpp"
#include "export/sampler/clip_detection.hpp"
#include "export/sampler/stem_features.hpp"
#include "midi/midi_reader.hpp"
#include "models/model_json.hpp"
#include "models/time_signature.hpp"

#include <fmt/format.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <thread>

namespace ferrow::sampler
{
namespace
{

constexpr double fallback_tempo = 120.0;
constexpr double fallback_song_seconds = 180.0;
constexpr double fallback_section_confidence = 0.2;

std::vector<models::ProcessedFile> all_stems(const models::ProcessingManifest& manifest)
{
    std::vector<models::ProcessedFile> stems = manifest.stems;
    stems.insert(stems.end(), manifest.generated_stems.begin(), manifest.generated_stems.end());
    return stems;
}

// Read from the header only: the whole export decodes each stem once, in detection.
std::optional<double> audio_duration(const std::filesystem::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        return std::nullopt;
    }
    // Closed before the rate is checked, so neither return below leaves the handle open; `info`
    // keeps the header's values.
    sf_close(file);
    if (info.samplerate <= 0)
    {
        return std::nullopt;
    }
    return static_cast<double>(info.frames) / static_cast<double>(info.samplerate);
}

// The first stem that exists and has a readable header decides. If its length is 0, the search
// ends there with 180 s instead of moving on to the next stem.
double song_duration(const config::TavrinPrepConfig& config, const models::ProcessingManifest& manifest)
{
    for (const auto& stem : all_stems(manifest))
    {
        const std::filesystem::path path = stem_location(config, stem.output_path);
        // With an error code `exists` reports a failed lookup as false instead of throwing, so
        // such a stem is passed over.
        std::error_code error;
        if (!std::filesystem::exists(path, error))
        {
            continue;
        }
        if (const auto duration = audio_duration(path))
        {
            return *duration > 0.0 ? *duration : fallback_song_seconds;
        }
    }
    return fallback_song_seconds;
}

// The list is taken whole or not at all: one entry that fails to convert throws out of the loop
// and discards those already read. A missing file, a damaged one and an empty list all give the
// same empty result, which sends `load_sections` to its fallback.
std::vector<models::Section> sections_from_report(const std::filesystem::path& path)
{
    try
    {
        std::ifstream in(path);
        if (!in)
        {
            return {};
        }
        const models::Json report = models::Json::parse(in);
        std::vector<models::Section> sections;
        for (const auto& entry : report.at("sections"))
        {
            sections.push_back(models::from_json<models::Section>(entry));
        }
        return sections;
    }
    catch (const std::exception&)
    {
        // A damaged or foreign report only costs the song its sections.
        return {};
    }
}

// The notes of the cleaned MIDI file of the stem's type, which shares the stems' timeline. None when
// the song has no such file or it cannot be read: the stem's hits are then heard in its audio.
std::optional<std::vector<midi::Note>> midi_part(const config::TavrinPrepConfig& config,
                                                 const models::ProcessingManifest& manifest,
                                                 models::StemType stem_type)
{
    for (const models::ProcessedFile& file : manifest.midi_files)
    {
        if (file.stem_type != stem_type)
        {
            continue;
        }
        try
        {
            std::vector<midi::Note> notes;
            for (const midi::Instrument& instrument :
                 midi::read_midi_file(stem_location(config, file.output_path)).instruments)
            {
                notes.insert(notes.end(), instrument.notes.begin(), instrument.notes.end());
            }
            return notes;
        }
        catch (const std::exception&)
        {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Stems detected side by side share this much room for their features, so that a long song runs fewer
// stems at once instead of holding more of them, and the export never holds more than the processing
// before it (which peaks near 56 MB on a two-minute song, some 20 MB of it the program itself).
constexpr std::size_t detection_budget_bytes = std::size_t{52} << 20;

// As many stems at once as the longest leaves room for, one at least.
std::size_t detection_workers(const std::vector<std::filesystem::path>& paths)
{
    std::size_t largest = 1;
    for (const std::filesystem::path& path : paths)
    {
        try
        {
            const StemLength length = probe_stem_length(path);
            largest = std::max(
                largest,
                StemFeatures::held_bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, length.frames)),
                                         length.sample_rate));
        }
        catch (const std::exception&)
        {
            // A stem that cannot be probed fails in its detection, with its own warning.
        }
    }
    return std::clamp<std::size_t>(detection_budget_bytes / largest, 1, dsp::file_workers());
}

// The cores left to each of the stems detected at once transform its frames while it is read; past
// eight threads a stem's reading, not its transforms, sets the pace.
std::size_t transform_workers(std::size_t stems_at_once)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(cores / std::max<std::size_t>(1, stems_at_once), 1, 8);
}

// Stems whose hits are heard in their audio take several times as long as the others: they start
// first, so that no stem detected at once is left running alone at the end.
std::vector<std::size_t> detection_order(const models::ProcessingManifest& manifest,
                                         const std::vector<models::ProcessedFile>& stems)
{
    const auto hits_heard = [&](const models::ProcessedFile& stem)
    {
        return offers_one_shots(stem.stem_type) &&
               std::none_of(manifest.midi_files.begin(), manifest.midi_files.end(),
                            [&](const models::ProcessedFile& midi)
                            { return midi.stem_type == stem.stem_type; });
    };
    std::vector<std::size_t> order(stems.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return hits_heard(stems[i]); });
    return order;
}

struct StemCandidates
{
    std::vector<DetectedClip> clips;
    std::optional<std::string> warning;
};

StemCandidates stem_candidates(const models::ProcessingManifest& manifest,
                               const config::TavrinPrepConfig& config, const models::ProcessedFile& stem,
                               const std::filesystem::path& path,
                               const std::vector<models::Section>& sections, double tempo_bpm,
                               std::size_t workers)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
    {
        return {{}, fmt::format("Missing processed stem: {}", path.string())};
    }
    try
    {
        const StemGuide guide{manifest.bar_times, midi_part(config, manifest, stem.stem_type),
                              static_cast<int>(models::beats_per_bar_of(manifest.time_signature))};
        return {detect_stem_clips(path, stem.stem_type, sections, tempo_bpm, guide, workers), std::nullopt};
    }
    catch (const std::exception& failure)
    {
        return {{},
                fmt::format("Clip detection failed for {}: {}", path.filename().string(), failure.what())};
    }
}

} // namespace

std::filesystem::path stem_location(const config::TavrinPrepConfig& config, const std::filesystem::path& path)
{
    return path.is_relative() ? config.source_dir / path : path;
}

std::vector<models::Section> load_sections(const config::TavrinPrepConfig& config,
                                           const models::ProcessingManifest& manifest, double tempo_bpm)
{
    auto sections = sections_from_report(config.reports_dir() / "sections.json");
    if (!sections.empty())
    {
        return sections;
    }
    const double tempo = tempo_bpm > 0.0 && std::isfinite(tempo_bpm) ? tempo_bpm : fallback_tempo;
    const double duration = song_duration(config, manifest);
    const double bar_seconds =
        static_cast<double>(models::beats_per_bar_of(manifest.time_signature)) * 60.0 / tempo;
    const auto end_bar =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(duration / bar_seconds)));
    return {{.label = "full_song",
             .start_time = 0.0,
             .end_time = duration,
             .start_bar = 1,
             .end_bar = end_bar,
             .confidence = fallback_section_confidence}};
}

CandidateCollection collect_candidates(const models::ProcessingManifest& manifest,
                                       const config::TavrinPrepConfig& config,
                                       const std::vector<models::Section>& sections, double tempo_bpm)
{
    CandidateCollection collection;
    std::vector<models::ProcessedFile> stems = all_stems(manifest);
    if (stems.empty())
    {
        collection.warnings.emplace_back("No processed stems available for sampler export");
    }
    if (stems.size() > 1)
    {
        std::erase_if(stems, [](const models::ProcessedFile& stem)
                      { return stem.stem_type == models::StemType::FULL_MIX; });
    }
    std::vector<std::filesystem::path> paths;
    for (const models::ProcessedFile& stem : stems)
    {
        paths.push_back(stem_location(config, stem.output_path));
    }

    std::vector<StemCandidates> found(stems.size());
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> clips_so_far{0};
    console::Spinner spinner(fmt::format("Detecting clips in {} stems...", stems.size()));
    const std::size_t stems_at_once = std::min(stems.size(), detection_workers(paths));
    const std::size_t workers_per_stem = transform_workers(stems_at_once);
    const std::vector<std::size_t> order = detection_order(manifest, stems);
    dsp::parallel_each(
        stems.size(), stems_at_once,
        [&](std::size_t turn)
        {
            const std::size_t i = order[turn];
            found[i] =
                stem_candidates(manifest, config, stems[i], paths[i], sections, tempo_bpm, workers_per_stem);
            spinner.set_message(fmt::format("Detecting clips ({}/{} stems, {} clips so far)...", ++done,
                                            stems.size(), clips_so_far += found[i].clips.size()));
        });
    for (StemCandidates& stem : found)
    {
        collection.clips.insert(collection.clips.end(), std::make_move_iterator(stem.clips.begin()),
                                std::make_move_iterator(stem.clips.end()));
        if (stem.warning)
        {
            collection.warnings.push_back(std::move(*stem.warning));
        }
    }

    collection.clips = limit_clip_set(dedupe_clips(std::move(collection.clips)), max_song_candidates);
    return collection;
}

} // namespace ferrow::sampler
