// Engines write where we cannot make them write whole files, so they write into a scratch folder
// beside the real output folder; only a finished run's files are moved into place, and a failed or
// killed run leaves nothing in the output folder.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ferrow::separation
{

// A fresh hidden folder ".{output name}.separating-XXXXXX" beside `output_folder`; removed with
// everything in it on destruction, together with the parent folders it had to create that are still
// empty then (so a failed run leaves no empty folders behind). Scratch folders that a killed run left
// beside the same output folder are removed first.
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::filesystem::path& output_folder);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::vector<std::filesystem::path> created_parents_; // deepest first
};

// A finished file and the name it takes in the output folder.
struct NamedFile
{
    std::filesystem::path file;
    std::string name;
};

// Moves the files into `folder` (created when missing) under their names, replacing files of the same
// name, and returns their new paths in the given order. Two files asking for one name are an error
// raised before anything moves.
std::vector<std::filesystem::path> move_into_folder(const std::vector<NamedFile>& files,
                                                    const std::filesystem::path& folder);

} // namespace ferrow::separation
