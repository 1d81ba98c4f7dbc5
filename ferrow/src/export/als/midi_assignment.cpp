/*
 * Hands out the template's managed MIDI tracks, file by file, from a shrinking list of free names.
 * take_track removes a name for each one it hands out, so an earlier file can use up the track a
 * later one would prefer. Whether there is just one file is settled before the loop, because the
 * first two rules apply only then.
 */
#include "export/als/midi_assignment.hpp"

#include "export/als/track_catalog.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace ferrow::als
{
namespace
{

using models::StemType;

class FreeTracks
{
public:
    explicit FreeTracks(const std::vector<std::string>& template_names)
    {
        // Going through the managed names instead of the template's gives the fixed order, and a
        // name that several template tracks share is listed once.
        for (std::string_view name : managed_midi_track_names)
        {
            if (std::find(template_names.begin(), template_names.end(), name) != template_names.end())
            {
                free_.emplace_back(name);
            }
        }
    }

    bool is_free(std::string_view name) const
    {
        return !name.empty() && std::find(free_.begin(), free_.end(), name) != free_.end();
    }
    // The name must be free: erasing the end position that a failed search returns is undefined
    // behaviour.
    void use(std::string_view name) { free_.erase(std::find(free_.begin(), free_.end(), name)); }
    std::optional<std::string> first() const
    {
        return free_.empty() ? std::nullopt : std::optional<std::string>(free_.front());
    }

private:
    std::vector<std::string> free_; // in the fixed order
};

std::optional<std::string> take_track(FreeTracks& free, StemType type, bool only_file)
{
    if (only_file && (type == StemType::OTHER || type == StemType::FULL_MIX) && free.is_free("MIDI FX"))
    {
        free.use("MIDI FX");
        return "MIDI (Song)";
    }
    if (only_file && type == StemType::OTHER && free.is_free("MIDI (Song)"))
    {
        free.use("MIDI (Song)");
        return "MIDI (Song)";
    }
    // Vocal kinds have an empty preferred name, which is_free rejects, so they go on to the first
    // free track. So does a second bass file once the first has used "MIDI Bass".
    if (const std::string_view preferred = preferred_midi_track(type); free.is_free(preferred))
    {
        free.use(preferred);
        return std::string(preferred);
    }
    std::optional<std::string> first = free.first();
    if (first)
    {
        free.use(*first);
    }
    return first;
}

} // namespace

std::vector<MidiAssignment> assign_midi_tracks(const std::vector<models::ProcessedFile>& midi_files,
                                               const std::vector<std::string>& template_track_names)
{
    FreeTracks free(template_track_names);
    std::vector<MidiAssignment> assignments;
    const bool only_file = midi_files.size() == 1;
    for (const models::ProcessedFile& file : midi_files)
    {
        std::optional<std::string> track = take_track(free, file.stem_type, only_file);
        if (!track)
        {
            break; // tracks are only ever used up, so no later file finds one either
        }
        assignments.push_back({file.output_path, file.stem_type, std::move(*track)});
    }
    return assignments;
}

} // namespace ferrow::als
