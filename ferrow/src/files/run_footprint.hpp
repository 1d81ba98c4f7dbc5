// What one run added to the disk: the folders it created and the files that did not exist before it
// wrote them. A run that stops because its output location failed takes these back, so the song
// folder is left as it was found; anything that existed before the run is never noted and never
// removed.
#pragma once

#include <filesystem>
#include <vector>

namespace ferrow::files
{

// Notes what is created while it lives; one run at a time.
class RunFootprint
{
public:
    RunFootprint();
    ~RunFootprint();
    RunFootprint(const RunFootprint&) = delete;
    RunFootprint& operator=(const RunFootprint&) = delete;

    // Removes the noted files, then the noted folders that are empty by then, deepest first. A folder
    // that holds anything else (another program's file) stays. Errors are ignored: this runs while
    // another error is already on its way to the user.
    void take_back();

private:
    friend void note_created_folder(const std::filesystem::path& folder);
    friend void note_created_file(const std::filesystem::path& file);

    std::vector<std::filesystem::path> folders_;
    std::vector<std::filesystem::path> files_;
};

// Tell the live footprint, if there is one, about a folder or file this run created.
void note_created_folder(const std::filesystem::path& folder);
void note_created_file(const std::filesystem::path& file);

} // namespace ferrow::files
