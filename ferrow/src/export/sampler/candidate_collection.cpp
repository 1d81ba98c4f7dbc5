#include "export/sampler/candidate_collection.hpp"

#include "console/spinner.hpp"
#include "export/sampler/clip_detection.hpp"
#include "midi/midi_reader.hpp"
#include "models/model_json.hpp"
#include "models/time_signature.hpp"

#include <fmt/format.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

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
    sf_close(file);
    if (info.samplerate <= 0)
    {
        return std::nullopt;
    }
    return static_cast<double>(info.frames) / static_cast<double>(info.samplerate);
}

double song_duration(const config::TavrinPrepConfig& config, const models::ProcessingManifest& manifest)
{
    for (const auto& stem : all_stems(manifest))
    {
        const std::filesystem::path path = stem_location(config, stem.output_path);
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

    for (std::size_t i = 0; i < stems.size(); ++i)
    {
        const std::filesystem::path path = stem_location(config, stems[i].output_path);
        std::error_code error;
        if (!std::filesystem::exists(path, error))
        {
            collection.warnings.push_back(fmt::format("Missing processed stem: {}", path.string()));
            continue;
        }
        const std::string name = path.filename().string();
        try
        {
            const console::Spinner spinner(fmt::format("Detecting clips in {} ({}/{}, {} clips so far)...",
                                                       name, i + 1, stems.size(), collection.clips.size()));
            const StemGuide guide{manifest.bar_times, midi_part(config, manifest, stems[i].stem_type),
                                  static_cast<int>(models::beats_per_bar_of(manifest.time_signature))};
            auto clips = detect_stem_clips(path, stems[i].stem_type, sections, tempo_bpm, guide);
            collection.clips.insert(collection.clips.end(), std::make_move_iterator(clips.begin()),
                                    std::make_move_iterator(clips.end()));
        }
        catch (const std::exception& failure)
        {
            collection.warnings.push_back(
                fmt::format("Clip detection failed for {}: {}", name, failure.what()));
        }
    }

    collection.clips = limit_clip_set(dedupe_clips(std::move(collection.clips)), max_song_candidates);
    return collection;
}

} // namespace ferrow::sampler
