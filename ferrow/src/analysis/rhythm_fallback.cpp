#include "analysis/rhythm_fallback.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace ferrow::bpm_detection
{
namespace
{

void add_once(std::vector<models::DiscoveredFile>& sources, const models::DiscoveredFile& file)
{
    const bool listed =
        std::any_of(sources.begin(), sources.end(),
                    [&](const models::DiscoveredFile& source) { return source.path == file.path; });
    if (!listed)
    {
        sources.push_back(file);
    }
}

std::string cannot_read_tempo(const models::DiscoveredFile& source, const std::string& reason)
{
    return "Cannot read the tempo from " + source.path.filename().string() + ": " + reason;
}

} // namespace

std::vector<models::DiscoveredFile> rhythm_sources(const models::ProjectInventory& inventory)
{
    std::vector<models::DiscoveredFile> sources;
    if (const auto preferred = select_rhythm_source(inventory))
    {
        sources.push_back(*preferred);
    }
    if (inventory.full_mix)
    {
        add_once(sources, *inventory.full_mix);
    }
    for (const models::DiscoveredFile& stem : inventory.stems)
    {
        add_once(sources, stem);
    }
    return sources;
}

FallbackRhythm analyze_rhythm_from_working_source(const models::ProjectInventory& inventory,
                                                  bool detect_downbeat, const SongPass* pass)
{
    const std::vector<models::DiscoveredFile> sources = rhythm_sources(inventory);
    if (sources.empty())
    {
        throw std::runtime_error("No audio files available for BPM analysis");
    }
    FallbackRhythm found;
    for (const models::DiscoveredFile& source : sources)
    {
        try
        {
            RhythmAnalysis analysis = analyze_rhythm_of(source, inventory, detect_downbeat, pass);
            if (!analysis.result.beat_times.empty())
            {
                found.analysis = std::move(analysis);
                return found;
            }
            found.warnings.push_back(
                cannot_read_tempo(source, "it has no onsets (silent, constant or damaged samples)"));
        }
        catch (const std::exception& error)
        {
            found.warnings.push_back(cannot_read_tempo(source, error.what()));
        }
    }
    return found;
}

RhythmAnalysis analyze_working_rhythm(const models::ProjectInventory& inventory, bool detect_downbeat,
                                      const std::function<void(std::string)>& warn, const SongPass* pass)
{
    FallbackRhythm found = analyze_rhythm_from_working_source(inventory, detect_downbeat, pass);
    for (std::string& warning : found.warnings)
    {
        warn(std::move(warning));
    }
    if (!found.analysis)
    {
        throw std::runtime_error("no audio file has onsets to read a tempo from");
    }
    return std::move(*found.analysis);
}

} // namespace ferrow::bpm_detection
