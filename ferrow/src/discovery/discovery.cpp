#include "discovery/discovery.hpp"

#include "discovery/audio_probe.hpp"
#include "discovery/discovery_names.hpp"
#include "discovery/folder_listing.hpp"
#include "dsp/sample_rate_range.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>

namespace ferrow::discovery
{
namespace
{

namespace fs = std::filesystem;
using models::DiscoveredFile;
using models::FileRole;
using models::ProjectInventory;
using models::StemType;

// When the probe fails, the audio fields stay unset and the file remains in the inventory;
// known_values later passes over such gaps.
void apply_probe(DiscoveredFile& file)
{
    if (const auto header = probe_audio(file.path))
    {
        file.sample_rate = header->sample_rate;
        file.channels = header->channels;
        file.frames = header->frames;
        file.duration_seconds = header->duration_seconds;
        file.subtype = header->subtype;
    }
}

DiscoveredFile audio_file(const fs::path& path, FileRole role, StemType type,
                          std::optional<std::int64_t> track, std::string stem_name)
{
    // The initializers follow the member order of DiscoveredFile, so reordering that struct breaks
    // this line and the one in add_midi_file. The empty ones are left for apply_probe.
    DiscoveredFile file{path, role, type, track, std::move(stem_name), {}, {}, {}, {}, {}};
    apply_probe(file);
    return file;
}

// A file whose header claims a rate no recording has is left out, so that no stage converts or
// analyses it.
bool refused_for_its_rate(ProjectInventory& inventory, const DiscoveredFile& file)
{
    if (!file.sample_rate || dsp::is_supported_sample_rate(*file.sample_rate))
    {
        return false;
    }
    inventory.warnings.push_back(fmt::format("Skipped {}: {}", file.path.filename().string(),
                                             dsp::unsupported_sample_rate(*file.sample_rate)));
    return true;
}

void add_midi_file(ProjectInventory& inventory, const fs::path& path)
{
    const std::string stem = path.stem().string();
    // OTHER is provisional: classify_midi_files sets the real type once the title is known.
    inventory.midi_files.push_back({path, FileRole::MIDI, StemType::OTHER, {}, stem, {}, {}, {}, {}, {}});
    // The first MIDI file gives a provisional title, and further ones leave it alone. A full mix
    // in the song folder overwrites it in add_audio_file.
    if (inventory.song_title.empty())
    {
        inventory.song_title = sanitize_title(stem);
    }
}

void add_audio_file(ProjectInventory& inventory, const fs::path& path)
{
    const std::string stem = path.stem().string();
    const auto numbered = parse_numbered_stem(stem);
    if (!numbered)
    {
        DiscoveredFile file = audio_file(path, FileRole::AUDIO_STEM, classify_stem_name(stem), {}, stem);
        if (refused_for_its_rate(inventory, file))
        {
            return;
        }
        inventory.stems.push_back(std::move(file));
        inventory.warnings.push_back("Audio file without track number: " + path.filename().string());
        return;
    }
    const StemType type = classify_stem_name(numbered->stem_name);
    if (numbered->track_number == 0 && (type == StemType::OTHER || type == StemType::FULL_MIX))
    {
        DiscoveredFile file =
            audio_file(path, FileRole::AUDIO_FULL_MIX, StemType::FULL_MIX, 0, numbered->stem_name);
        if (refused_for_its_rate(inventory, file))
        {
            return;
        }
        inventory.full_mix = std::move(file);
        inventory.song_title = sanitize_title(numbered->stem_name);
        return;
    }
    DiscoveredFile file =
        audio_file(path, FileRole::AUDIO_STEM, type, numbered->track_number, numbered->stem_name);
    if (!refused_for_its_rate(inventory, file))
    {
        inventory.stems.push_back(std::move(file));
    }
}

void sort_stems(std::vector<DiscoveredFile>& stems)
{
    // Orders by track, then by name. A stem without a number sorts as 999, so it follows tracks 1
    // to 998, and the stable sort keeps the file-name order for equal keys. main_audio_file relies
    // on this order when it takes the first stem.
    std::stable_sort(stems.begin(), stems.end(),
                     [](const DiscoveredFile& a, const DiscoveredFile& b)
                     {
                         return std::pair(a.track_number.value_or(999), a.stem_name) <
                                std::pair(b.track_number.value_or(999), b.stem_name);
                     });
}

// The folder above the song folder, when there is one.
std::optional<fs::path> parent_folder(const fs::path& song_folder)
{
    const fs::path parent = song_folder.parent_path();
    // The parent path of a root is the root itself, which would otherwise pass as a folder above.
    if (parent == song_folder || !fs::is_directory(parent))
    {
        return std::nullopt;
    }
    return parent;
}

// The candidates must already be lower case, since only the file's side is lowered here. A file
// matches by its whole stem, or as track 0 by its sanitized name: "0 Velvet Static - Remix"
// matches the candidate "velvet static".
bool names_song(const fs::path& file, const std::vector<std::string>& lower_candidates)
{
    const auto is_candidate = [&lower_candidates](const std::string& name)
    {
        return std::find(lower_candidates.begin(), lower_candidates.end(), to_lower_ascii(name)) !=
               lower_candidates.end();
    };
    const std::string stem = file.stem().string();
    const auto numbered = parse_numbered_stem(stem);
    return is_candidate(stem) ||
           (numbered && numbered->track_number == 0 && is_candidate(sanitize_title(numbered->stem_name)));
}

void add_parent_full_mix_fallback(ProjectInventory& inventory)
{
    const auto parent = parent_folder(inventory.source_dir);
    if (inventory.full_mix || !parent)
    {
        return;
    }
    std::vector<std::string> candidates;
    for (const auto& candidate : title_candidates_for_directory(inventory.source_dir.filename().string()))
    {
        candidates.push_back(to_lower_ascii(candidate));
    }
    for (const auto& path : sorted_regular_files(*parent))
    {
        if (!has_audio_extension(path) || !names_song(path, candidates))
        {
            continue;
        }
        const std::string stem = path.stem().string();
        const auto numbered = parse_numbered_stem(stem).value_or(NumberedStem{0, stem});
        DiscoveredFile file = audio_file(path, FileRole::AUDIO_FULL_MIX, StemType::FULL_MIX,
                                         numbered.track_number, numbered.stem_name);
        if (refused_for_its_rate(inventory, file))
        {
            return;
        }
        inventory.full_mix = std::move(file);
        if (inventory.song_title.empty())
        {
            inventory.song_title = sanitize_title(numbered.stem_name);
        }
        inventory.warnings.push_back("Using parent full-mix audio: " + path.filename().string());
        return;
    }
}

// Looks beside the song folder for names such as "Song MIDI" or "Song_midi", where "Song" comes
// from the title candidates. All six patterns are tried for the full folder name before a
// shortened one.
void add_sibling_midi_fallback(ProjectInventory& inventory)
{
    const auto parent = parent_folder(inventory.source_dir);
    if (!inventory.midi_files.empty() || !parent)
    {
        return;
    }
    static constexpr std::array<const char*, 6> patterns = {"{} MIDI", "{}_MIDI", "{}-MIDI",
                                                            "{} midi", "{}_midi", "{}-midi"};
    std::set<std::string> visited;
    for (const auto& candidate : title_candidates_for_directory(inventory.source_dir.filename().string()))
    {
        for (const char* pattern : patterns)
        {
            // The pattern is a run-time value, so fmt needs the runtime wrapper to accept it.
            const std::string name = fmt::format(fmt::runtime(pattern), candidate);
            const fs::path folder = *parent / name;
            if (!fs::is_directory(folder) || !visited.insert(name).second)
            {
                continue;
            }
            for (const auto& path : sorted_regular_files(folder))
            {
                if (has_midi_extension(path))
                {
                    add_midi_file(inventory, path);
                }
            }
            // A folder without MIDI files does not end the search; the first one that supplies any
            // does.
            if (!inventory.midi_files.empty())
            {
                inventory.warnings.push_back("Using sibling MIDI directory: " + name);
                return;
            }
        }
    }
}

// The audio files' names by their known value of `field`, in inventory order within each value.
template <typename Field>
std::map<std::int64_t, std::vector<std::string>> files_by_value(const ProjectInventory& inventory,
                                                                Field field)
{
    std::map<std::int64_t, std::vector<std::string>> files;
    const auto collect = [&files, field](const DiscoveredFile& file)
    {
        if (const auto& value = file.*field)
        {
            files[*value].push_back(file.path.filename().string());
        }
    };
    if (inventory.full_mix)
    {
        collect(*inventory.full_mix);
    }
    std::for_each(inventory.stems.begin(), inventory.stems.end(), collect);
    return files;
}

// "441 frames in 1 Drums.wav, 3 Keys.wav; 480 frames in 2 Bass.wav": which file has which value, so
// that the odd one out can be found.
std::string grouped_text(const std::map<std::int64_t, std::vector<std::string>>& files, std::string_view unit)
{
    std::vector<std::string> groups;
    for (const auto& [value, names] : files)
    {
        groups.push_back(fmt::format("{} {} in {}", value, unit, fmt::join(names, ", ")));
    }
    return fmt::format("{}", fmt::join(groups, "; "));
}

// Runs once the title is final (a full mix, even from the parent folder, names the song), so that
// "{title} Drums.mid" is told apart from "{title} Bass.mid".
void classify_midi_files(ProjectInventory& inventory)
{
    for (DiscoveredFile& midi : inventory.midi_files)
    {
        midi.stem_type = classify_midi_name(midi.stem_name, inventory.song_title);
    }
}

void add_consistency_warnings(ProjectInventory& inventory)
{
    if (!inventory.full_mix && inventory.stems.empty())
    {
        inventory.warnings.emplace_back("No audio files found");
    }
    if (inventory.midi_files.empty())
    {
        inventory.warnings.emplace_back("No MIDI files found");
    }
    if (const auto frames = files_by_value(inventory, &DiscoveredFile::frames); frames.size() > 1)
    {
        inventory.warnings.push_back("Inconsistent frame counts across audio files: " +
                                     grouped_text(frames, "frames"));
    }
    if (const auto rates = files_by_value(inventory, &DiscoveredFile::sample_rate); rates.size() > 1)
    {
        inventory.warnings.push_back(fmt::format("Inconsistent sample rates across audio files: {} — Tavrin "
                                                 "exports should be tempo-locked at the same sample rate",
                                                 grouped_text(rates, "Hz")));
    }
}

} // namespace

ProjectInventory discover_project(const fs::path& song_folder)
{
    ProjectInventory inventory;
    // Normalizing first removes a trailing separator, which would make filename() empty and
    // parent_path() return the same folder in the fallbacks.
    inventory.source_dir = normalized_absolute(song_folder);
    if (!fs::is_directory(inventory.source_dir))
    {
        inventory.warnings.push_back("Source directory does not exist: " + inventory.source_dir.string());
        return inventory;
    }
    for (const auto& path : sorted_regular_files(inventory.source_dir))
    {
        if (has_midi_extension(path))
        {
            add_midi_file(inventory, path);
        }
        else if (has_audio_extension(path))
        {
            add_audio_file(inventory, path);
        }
    }
    sort_stems(inventory.stems);
    // The parent full mix goes before the sibling MIDI files: both set the title only if it is
    // still empty, so the mix gets the first chance to name the song.
    add_parent_full_mix_fallback(inventory);
    add_sibling_midi_fallback(inventory);
    classify_midi_files(inventory);
    add_consistency_warnings(inventory);
    return inventory;
}

// Needs an inventory whose stems are already sorted, as discover_project returns it; the fallback
// is then the stem with the lowest track number.
std::optional<fs::path> main_audio_file(const ProjectInventory& inventory)
{
    if (inventory.full_mix)
        return inventory.full_mix->path;
    if (!inventory.stems.empty())
        return inventory.stems.front().path;
    return std::nullopt;
}

} // namespace ferrow::discovery
