#include "export/als/live_set_export.hpp"

#include "export/als/live_set_build.hpp"
#include "export/als/live_set_writer.hpp"
#include "export/als/live_xml.hpp"
#include "export/als/template_location.hpp"
#include "export/als/template_reader.hpp"
#include "files/output_error.hpp"
#include "models/model_json.hpp"
#include "models/reporting.hpp"

#include <fmt/format.h>

namespace ferrow::als
{
namespace
{

namespace fs = std::filesystem;

constexpr double fallback_tempo = 120.0;

// Replaces separators and control characters one for one: "A/B" becomes "A_B.als".
std::string file_name_of_title(const std::string& title)
{
    std::string name = title.empty() ? "Tavrin Import" : title;
    for (char& c : name)
    {
        // The cast matters where char is signed: the bytes of a UTF-8 "é" would be negative there,
        // pass the test for control characters and become "_".
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
        {
            c = '_';
        }
    }
    return name + ".als";
}

std::string recommendation(const models::ALSExportResult& result)
{
    std::string text =
        fmt::format("Exported {} audio tracks, BPM={}", result.tracks_created, bpm_set_text(result));
    if (result.output_path)
    {
        text += " → " + result.output_path->filename().string();
    }
    return text;
}

} // namespace

fs::path live_set_path(const models::ProcessingManifest& manifest, const config::TavrinPrepConfig& config)
{
    return config.resolved_output_dir() / file_name_of_title(manifest.song_title);
}

std::string bpm_set_text(const models::ALSExportResult& result)
{
    return result.bpm_set ? fmt::format("{:.2f}", *result.bpm_set) : "none";
}

double set_tempo_of(const models::ProcessingManifest& manifest)
{
    // A recorded tempo of 0 is treated like an absent one.
    return manifest.bpm && *manifest.bpm != 0.0 ? *manifest.bpm : fallback_tempo;
}

LiveSetExport export_als(const models::ProcessingManifest& manifest, const config::TavrinPrepConfig& config,
                         const fs::path& installation_root)
{
    LiveSetExport exported;
    exported.result.template_used = find_template(config, installation_root);
    const fs::path output = live_set_path(manifest, config);
    exported.result.output_path = output;
    // The template has been looked up by now, so a dry run covers that step too. The result
    // carries both paths but no tempo, which bpm_set_text prints as "none".
    if (config.dry_run)
    {
        return exported;
    }
    const auto document = read_template(*exported.result.template_used);
    const double tempo = set_tempo_of(manifest);
    const LiveSetInputs inputs{manifest, tempo, config.ableton_version,
                               warp_pairs_for(manifest, config, tempo), output};
    // Building precedes writing, so a build that throws leaves an existing set at the output path
    // untouched.
    LiveSetBuild build = build_live_set(*document, inputs, files_on_disk());
    write_live_set(output, *document);
    exported.result.tracks_created = build.tracks_created;
    exported.result.midi_tracks_created = build.midi_tracks_created;
    exported.result.bpm_set = tempo;
    exported.warnings = std::move(build.warnings);
    return exported;
}

// OutputLocationError passes through to the caller; other standard exceptions become a warning.
// The invocation is filled as the work proceeds, so when writing the report fails, the set's path
// stays listed beside an empty result.
std::pair<models::ALSExportResult, models::FeatureInvocation>
run_export_als(const models::ProcessingManifest& manifest, const config::TavrinPrepConfig& config)
{
    models::FeatureInvocation invocation;
    invocation.feature = "export_als";
    invocation.mode = "apply";
    try
    {
        LiveSetExport exported = export_als(manifest, config, installation_root());
        if (exported.result.output_path)
        {
            invocation.output_files.push_back(*exported.result.output_path);
        }
        if (!config.dry_run)
        {
            invocation.output_files.push_back(
                reporting::write_json_report(models::to_json(exported.result), "als_export.json", config));
        }
        // Must come before the return below moves the result away.
        invocation.recommendation = recommendation(exported.result);
        invocation.warnings = std::move(exported.warnings);
        return {std::move(exported.result), std::move(invocation)};
    }
    catch (const files::OutputLocationError&)
    {
        throw; // stops the whole run, not only this step
    }
    catch (const std::exception& error)
    {
        invocation.warnings.push_back(fmt::format("export-als failed: {}", error.what()));
        return {models::ALSExportResult{}, std::move(invocation)};
    }
}

} // namespace ferrow::als
