#include "export/sampler/sampler_export.hpp"

#include "export/sampler/candidate_collection.hpp"
#include "export/sampler/clip_audio.hpp"
#include "export/sampler/clip_naming.hpp"
#include "export/sampler/package_layout.hpp"
#include "files/folder_replacement.hpp"
#include "files/output_error.hpp"
#include "files/output_folder.hpp"
#include "files/whole_file.hpp"
#include "models/model_json.hpp"
#include "models/reporting.hpp"
#include "models/time_signature.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>

namespace ferrow::sampler
{
namespace
{

namespace fs = std::filesystem;

constexpr double default_tempo = 120.0;
constexpr const char* manifest_name = "tavrin_sampler_manifest.json";

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // With the default rounding mode a tie goes to the even neighbour: 0.0625 to 3 decimals is
    // 62.5 after scaling, becomes 62 and gives 0.062.
    return std::nearbyint(value * scale) / scale;
}

double package_tempo(const models::ProcessingManifest& manifest)
{
    // A stored tempo of 0 counts as missing, just as an empty one does; both give 120.
    return manifest.bpm && *manifest.bpm != 0.0 ? *manifest.bpm : default_tempo;
}

bool lies_inside(const fs::path& path, const fs::path& folder)
{
    // Compares the path text only and resolves no symbolic links. Against "/out",
    // "/out/stems/a.wav" gives "stems/a.wav" and is inside, while "/outer/a.wav" gives
    // "../outer/a.wav" and is not. The result is empty when one path is absolute and the other
    // relative, which counts as outside.
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

// Relative to the package folder when the file belongs to the song's output, else absolute.
std::string manifest_path_text(const fs::path& path, const config::TavrinPrepConfig& config)
{
    const fs::path absolute = fs::absolute(path);
    // The test is against the output folder but the result is relative to the package folder below
    // it, so a stem in "/out/stems" is written as "../stems/drums.wav" and a clip as
    // "clips/001_kick.wav".
    if (lies_inside(absolute, config.resolved_output_dir()))
        return absolute.lexically_normal()
            .lexically_relative(package_folder(config).lexically_normal())
            .generic_string();
    return absolute.string();
}

models::SamplerClip package_clip(const DetectedClip& candidate, std::size_t position, double tempo,
                                 const config::TavrinPrepConfig& config)
{
    // A candidate that already has a role keeps it; the name is derived from section, stem, kind
    // and length only when the role is empty.
    const std::string role = candidate.role.empty() ? role_name(candidate.section_label, candidate.stem_type,
                                                                candidate.kind, candidate.length_beats, 1)
                                                    : candidate.role;
    models::SamplerClip clip;
    clip.clip_id = clip_id(candidate);
    clip.name = role;
    clip.role = role;
    clip.kind = candidate.kind;
    clip.stem_type = candidate.stem_type;
    clip.section_label = candidate.section_label;
    clip.source_path = manifest_path_text(candidate.source_path, config);
    clip.clip_path =
        manifest_path_text(package_folder(config) / "clips" / clip_file_name(position, role), config);
    // Only the record is rounded. The id above and the audio cut use the candidate's full times,
    // so the rounded values must not be fed back into either.
    clip.start_time = rounded(candidate.start_time, 4);
    clip.end_time = rounded(candidate.end_time, 4);
    clip.start_beat = rounded(candidate.start_beat, 3);
    clip.length_beats = rounded(candidate.length_beats, 3);
    clip.bpm = tempo;
    clip.confidence = rounded(candidate.confidence, 3);
    clip.is_loop = candidate.kind == models::SamplerClipKind::LOOP;
    clip.waveform = candidate.waveform;
    return clip;
}

// Each clip reads only its own frames of the stem: a few seconds per clip instead of whole songs.
void write_clip_files(const std::vector<DetectedClip>& candidates,
                      const std::vector<models::SamplerClip>& clips, const fs::path& folder)
{
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        const fs::path& stem = candidates[i].source_path;
        const StemLength length = probe_stem_length(stem);
        const FrameRange range = clip_frames(length, candidates[i].start_time, candidates[i].end_time);
        ClipAudio clip = read_frames(stem, range);
        if (candidates[i].kind == models::SamplerClipKind::LOOP)
        {
            const auto lead = static_cast<std::int64_t>(length.sample_rate * loop_crossfade_seconds);
            shape_loop(clip, read_frames(stem, {std::max<std::int64_t>(0, range.first - lead), range.first}));
        }
        else
        {
            shape_clip(clip, attack_fades);
        }
        write_clip(folder / clips[i].clip_path, clip);
    }
}

// Why no clip was found: the warnings of the clip search itself, which follow the song's own ones.
std::string no_clip_reason(const std::vector<std::string>& package_warnings, std::size_t song_warnings)
{
    const std::vector<std::string> search(
        package_warnings.begin() + static_cast<std::ptrdiff_t>(song_warnings), package_warnings.end());
    return search.empty() ? "" : fmt::format(": {}", fmt::join(search, "; "));
}

void write_manifest_file(const fs::path& path, const models::SamplerPackageManifest& package)
{
    files::create_output_folder(path.parent_path());
    // The replace handler puts a substitution character for bytes that are not valid UTF-8, as a
    // file name may hold; the default handler would throw and lose the manifest.
    files::write_whole_bytes(
        path, models::to_json(package).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace

std::vector<DetectedClip> clips_with_sound(std::vector<DetectedClip> candidates,
                                           const std::function<StemLength(const fs::path&)>& length_of,
                                           std::vector<std::string>& warnings)
{
    std::map<fs::path, StemLength> lengths;
    std::vector<DetectedClip> kept;
    for (DetectedClip& candidate : candidates)
    {
        auto found = lengths.find(candidate.source_path);
        if (found == lengths.end())
            found = lengths.emplace(candidate.source_path, length_of(candidate.source_path)).first;
        const StemLength& stem = found->second;
        // Frames are numbered from 0, so a first frame equal to the frame count is already past
        // the end.
        if (clip_first_frame(candidate.start_time, stem.sample_rate) < stem.frames)
        {
            // The move empties the candidate, so the loop must go on at once: the warning below
            // still reads its role and path.
            kept.push_back(std::move(candidate));
            continue;
        }
        warnings.push_back(
            fmt::format("Left out the clip {} of {}: it starts at or after the end of the stem",
                        candidate.role, candidate.source_path.filename().string()));
    }
    return kept;
}

fs::path package_folder(const config::TavrinPrepConfig& config)
{
    return config.resolved_output_dir() / "sampler";
}

models::SamplerPackageManifest export_sampler_package(const models::ProcessingManifest& manifest,
                                                      const config::TavrinPrepConfig& config,
                                                      const fs::path& written_into)
{
    const double tempo = package_tempo(manifest);
    CandidateCollection collection =
        collect_candidates(manifest, config, load_sections(config, manifest, tempo), tempo);
    const std::vector<DetectedClip> candidates =
        clips_with_sound(std::move(collection.clips), probe_stem_length, collection.warnings);

    models::SamplerPackageManifest package;
    package.song_title = manifest.song_title;
    package.bpm = tempo;
    package.time_signature = models::known_time_signature(manifest.time_signature);
    package.target_sr = manifest.target_sr;
    package.source_dir = config.source_dir;
    package.package_dir = package_folder(config);
    for (std::size_t i = 0; i < candidates.size(); ++i)
        package.clips.push_back(package_clip(candidates[i], i, tempo, config));
    number_equal_names(package.clips);
    if (!config.dry_run)
    {
        files::create_output_folder(written_into / "clips");
        write_clip_files(candidates, package.clips, written_into);
    }
    package.banks = build_banks(package.clips);
    package.controller_mappings = default_controller_mappings();
    package.warnings = manifest.warnings;
    package.warnings.insert(package.warnings.end(), collection.warnings.begin(), collection.warnings.end());
    return package;
}

std::pair<models::SamplerExportResult, models::FeatureInvocation>
run_export_sampler(const models::ProcessingManifest& manifest, const config::TavrinPrepConfig& config)
{
    models::FeatureInvocation invocation;
    invocation.feature = "export_sampler";
    invocation.mode = "apply";
    try
    {
        const fs::path manifest_path = package_folder(config) / manifest_name;
        std::optional<files::FolderReplacement> replacement;
        if (!config.dry_run)
        {
            replacement.emplace(package_folder(config));
        }
        const models::SamplerPackageManifest package = export_sampler_package(
            manifest, config, replacement ? replacement->staging() : package_folder(config));
        if (package.clips.empty() && !config.dry_run)
        {
            // A package of empty pads would replace a playable one; the earlier package stays.
            throw std::runtime_error(fmt::format("no clip found in the processed stems{}",
                                                 no_clip_reason(package.warnings, manifest.warnings.size())));
        }
        if (replacement)
        {
            write_manifest_file(replacement->staging() / manifest_name, package);
            replacement->commit();
            reporting::write_json_report(models::to_json(package), manifest_name, config);
        }
        const models::SamplerExportResult result{manifest_path, package_folder(config),
                                                 static_cast<std::int64_t>(package.clips.size()),
                                                 static_cast<std::int64_t>(package.banks.size())};
        invocation.output_files.push_back(manifest_path);
        invocation.recommendation =
            fmt::format("{} sampler clips across {} bank(s)", result.clips_created, result.banks_created);
        invocation.warnings.insert(invocation.warnings.end(), package.warnings.begin(),
                                   package.warnings.end());
        return {result, std::move(invocation)};
    }
    catch (const files::OutputLocationError&)
    {
        throw; // stops the whole run, not only this export
    }
    catch (const std::exception& error)
    {
        invocation.warnings.push_back(fmt::format("sampler export failed: {}", error.what()));
        return {models::SamplerExportResult{}, std::move(invocation)};
    }
}

} // namespace ferrow::sampler
