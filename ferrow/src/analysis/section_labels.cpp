#include "analysis/section_labels.hpp"

#include <algorithm>
#include <optional>

namespace ferrow::sections
{
namespace
{

// Decibels that one more stem playing is worth, and that an octave higher melody is worth.
constexpr double db_per_stem = 3.0;
constexpr double db_per_octave = 2.0;
// How much quieter than the chorus an edge section must be to count as an intro or outro.
constexpr double quieter_db = 1.5;

double run_distance(const BarFeatures& features, const BarRun& a, const BarRun& b)
{
    const std::size_t length = std::min(a.end_bar - a.first_bar, b.end_bar - b.first_bar);
    double sum = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        sum += bar_distance(features, a.first_bar + i, b.first_bar + i);
    }
    return length > 0 ? sum / static_cast<double>(length) : 0.0;
}

double mean_over(const std::vector<double>& values, const BarRun& run)
{
    double sum = 0.0;
    for (std::size_t bar = run.first_bar; bar < run.end_bar; ++bar)
    {
        sum += values[bar];
    }
    return run.end_bar > run.first_bar ? sum / static_cast<double>(run.end_bar - run.first_bar) : 0.0;
}

double energy_of(const BarFeatures& features, const BarRun& run)
{
    return mean_over(features.loudness_db, run) + db_per_stem * mean_over(features.stems_playing, run) +
           db_per_octave * mean_over(features.highest_pitch, run) / 12.0;
}

struct Group
{
    std::vector<std::size_t> members; // sections, in order
    double energy = 0.0;              // the mean of its members'
};

std::vector<Group> groups_of(const std::vector<std::size_t>& group_of, const std::vector<double>& energies)
{
    std::vector<Group> groups;
    for (std::size_t section = 0; section < group_of.size(); ++section)
    {
        if (group_of[section] >= groups.size())
        {
            groups.resize(group_of[section] + 1);
        }
        groups[group_of[section]].members.push_back(section);
    }
    for (Group& group : groups)
    {
        double sum = 0.0;
        for (const std::size_t member : group.members)
        {
            sum += energies[member];
        }
        group.energy = sum / static_cast<double>(group.members.size());
    }
    return groups;
}

std::optional<std::size_t> chorus_group(const std::vector<Group>& groups)
{
    std::optional<std::size_t> chorus;
    const bool any_repeat = std::any_of(groups.begin(), groups.end(),
                                        [](const Group& group) { return group.members.size() > 1; });
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        const bool eligible = any_repeat ? groups[g].members.size() > 1 : groups.size() > 1;
        if (eligible && (!chorus || groups[g].energy > groups[*chorus].energy))
        {
            chorus = g;
        }
    }
    return chorus;
}

bool always_before(const Group& group, const std::vector<std::size_t>& group_of, std::size_t chorus)
{
    return std::all_of(group.members.begin(), group.members.end(),
                       [&](std::size_t member)
                       { return member + 1 < group_of.size() && group_of[member + 1] == chorus; });
}

} // namespace

std::vector<std::size_t> group_sections(const BarFeatures& features, const std::vector<BarRun>& runs,
                                        double threshold)
{
    std::vector<std::size_t> group_of(runs.size(), 0);
    std::vector<std::size_t> first_of_group;
    for (std::size_t section = 0; section < runs.size(); ++section)
    {
        std::optional<std::size_t> nearest;
        double nearest_distance = threshold;
        for (std::size_t g = 0; g < first_of_group.size(); ++g)
        {
            const double distance = run_distance(features, runs[first_of_group[g]], runs[section]);
            if (distance < nearest_distance)
            {
                nearest = g;
                nearest_distance = distance;
            }
        }
        if (!nearest)
        {
            nearest = first_of_group.size();
            first_of_group.push_back(section);
        }
        group_of[section] = *nearest;
    }
    return group_of;
}

std::vector<std::string> label_sections(const BarFeatures& features, const std::vector<BarRun>& runs)
{
    const std::vector<std::size_t> group_of = group_sections(features, runs);
    std::vector<double> energies;
    for (const BarRun& run : runs)
    {
        energies.push_back(energy_of(features, run));
    }
    const std::vector<Group> groups = groups_of(group_of, energies);
    const std::optional<std::size_t> chorus = chorus_group(groups);
    const std::size_t count = runs.size();
    std::vector<std::string> labels(count);
    std::vector<std::string> group_labels(groups.size());
    if (chorus)
    {
        group_labels[*chorus] = "chorus";
    }

    const auto edge_is_lighter = [&](std::size_t section)
    {
        if (!chorus || group_of[section] == *chorus)
        {
            return false;
        }
        const BarRun& run = runs[section];
        const Group& loud = groups[*chorus];
        double chorus_stems = 0.0;
        for (const std::size_t member : loud.members)
        {
            chorus_stems += mean_over(features.stems_playing, runs[member]);
        }
        chorus_stems /= static_cast<double>(loud.members.size());
        return energies[section] < loud.energy - quieter_db ||
               mean_over(features.stems_playing, run) < chorus_stems - 0.5;
    };
    const bool has_intro = count > 1 && edge_is_lighter(0);
    const bool has_outro = count > 1 && edge_is_lighter(count - 1);

    const std::size_t first_body = has_intro ? 1 : 0;
    const std::size_t body_end = has_outro ? count - 1 : count;
    std::optional<std::size_t> first_chorus;
    std::size_t last_chorus = 0;
    for (std::size_t section = 0; section < count; ++section)
    {
        if (chorus && group_of[section] == *chorus)
        {
            last_chorus = section;
        }
    }
    for (std::size_t section = first_body; section < body_end; ++section)
    {
        const std::size_t g = group_of[section];
        if (chorus && g == *chorus)
        {
            first_chorus = first_chorus.value_or(section);
            continue;
        }
        if (!group_labels[g].empty())
        {
            continue;
        }
        const bool repeats = groups[g].members.size() > 1;
        const bool verse_named =
            std::find(group_labels.begin(), group_labels.end(), "verse") != group_labels.end();
        if (repeats && verse_named && chorus && always_before(groups[g], group_of, *chorus) &&
            groups[g].energy < groups[*chorus].energy)
        {
            group_labels[g] = "pre_chorus";
        }
        else if (!repeats && first_chorus && section < last_chorus)
        {
            group_labels[g] = "bridge";
        }
        else
        {
            group_labels[g] = "verse";
        }
    }
    for (std::size_t section = 0; section < count; ++section)
    {
        labels[section] = group_labels[group_of[section]].empty() ? "verse" : group_labels[group_of[section]];
    }
    if (has_intro)
    {
        labels.front() = "intro";
    }
    if (has_outro)
    {
        labels.back() = "outro";
    }
    return labels;
}

} // namespace ferrow::sections
