/*
 * Walks a folder tree depth first and collects the folders that look like song exports, with a
 * title for each. ProjectScan::visit lists a folder once through the given lister, and both the
 * project test and the descent use that one list. A folder is recorded before its subfolders are
 * visited in name order, and being a project does not stop the descent.
 */
#include "discovery/project_scan.hpp"
#include "discovery/discovery_names.hpp"

#include <algorithm>
#include <system_error>

namespace ferrow::discovery
{
namespace
{

namespace fs = std::filesystem;

bool is_permission_error(const fs::filesystem_error& error)
{
    return error.code() == std::errc::permission_denied || error.code() == std::errc::operation_not_permitted;
}

struct FolderSummary
{
    std::string full_mix_title;
    std::string midi_title;
    bool has_midi = false;
    bool has_audio = false;
    bool has_numbered_audio = false;

    // Numbered audio is enough by itself; audio without numbers counts only together with a MIDI
    // file.
    bool is_project() const { return has_numbered_audio || (has_midi && has_audio); }
    // The full mix names the song; a MIDI file only when there is none. Taking whichever the
    // folder listing happened to name first titled songs "Drums" or "Bass" at random.
    const std::string& title() const { return full_mix_title.empty() ? midi_title : full_mix_title; }
};

FolderSummary summarize(const std::vector<FolderEntry>& entries)
{
    FolderSummary summary;
    for (const auto& entry : entries)
    {
        if (!entry.is_regular_file)
        {
            continue;
        }
        const std::string stem = entry.path.stem().string();
        if (has_midi_extension(entry.path))
        {
            summary.has_midi = true;
            if (summary.midi_title.empty())
            {
                summary.midi_title = sanitize_title(stem);
            }
        }
        else if (has_audio_extension(entry.path))
        {
            summary.has_audio = true;
            const auto numbered = parse_numbered_stem(stem);
            summary.has_numbered_audio = summary.has_numbered_audio || numbered.has_value();
            // Only track 0 can supply the full-mix title, and the first one with a non-empty title
            // keeps it.
            if (numbered && numbered->track_number == 0 && summary.full_mix_title.empty())
            {
                summary.full_mix_title = sanitize_title(numbered->stem_name);
            }
        }
    }
    return summary;
}

std::vector<fs::path> sorted_subfolders(const std::vector<FolderEntry>& entries)
{
    std::vector<fs::path> folders;
    for (const auto& entry : entries)
    {
        if (entry.is_directory && !is_skipped_folder_name(entry.path.filename().string()))
        {
            folders.push_back(entry.path);
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return folders;
}

class ProjectScan
{
public:
    ProjectScan(int max_depth, const FolderLister& lister) : max_depth_(max_depth), lister_(lister) {}

    void visit(const fs::path& folder, int depth)
    {
        // The root has depth 0, so a limit of 5 covers the root and five levels below it, and a
        // negative limit visits nothing. The limit also ends the descent when a symbolic link to a
        // folder leads back up the tree. The name check matters for the root; subfolders are
        // already filtered.
        if (depth > max_depth_ || is_skipped_folder_name(folder.filename().string()))
        {
            return;
        }
        std::vector<FolderEntry> entries;
        try
        {
            entries = lister_(folder);
        }
        catch (const fs::filesystem_error& error)
        {
            // Other failures, such as a folder that vanishes during the scan, end the whole scan.
            if (!is_permission_error(error))
            {
                throw;
            }
            return; // an unreadable folder is no project and has no readable subfolders
        }
        if (const auto summary = summarize(entries); summary.is_project())
        {
            // A sanitized title can be empty, and a folder with numbered audio but no track 0 and
            // no MIDI has none; the folder name then stands in.
            found_.push_back(
                {folder, summary.title().empty() ? folder.filename().string() : summary.title()});
        }
        for (const auto& subfolder : sorted_subfolders(entries))
        {
            visit(subfolder, depth + 1);
        }
    }

    // Moves the results out, so it can be called only on an expiring scan, once the visits are
    // done.
    std::vector<FoundProject> found() && { return std::move(found_); }

private:
    int max_depth_;
    // Held by reference: the lister must outlive the scan, as the parameter of scan_for_projects
    // does.
    const FolderLister& lister_;
    std::vector<FoundProject> found_;
};

} // namespace

std::vector<FoundProject> scan_for_projects(const fs::path& root, int max_depth, const FolderLister& lister)
{
    const fs::path start = normalized_absolute(root);
    if (!fs::is_directory(start))
    {
        return {};
    }
    ProjectScan scan(max_depth, lister);
    scan.visit(start, 0);
    return std::move(scan).found();
}

} // namespace ferrow::discovery
