// A folder replaced as a whole: the new content is written into a staging folder beside it, which
// takes the folder's place only once complete. Nothing of the old content outlives the swap, and a
// run that fails or is killed before it leaves the old folder as it was.
#pragma once

#include <filesystem>

namespace ferrow::files
{

class FolderReplacement
{
public:
    // Creates the staging folder ".{name}.partial" beside `target`, after removing one that a killed
    // run left there. Throws OutputLocationError when a file stands where `target` belongs (it is
    // never removed) or when the staging folder cannot be created.
    explicit FolderReplacement(std::filesystem::path target);
    // Removes the staging folder unless it was committed.
    ~FolderReplacement();
    FolderReplacement(const FolderReplacement&) = delete;
    FolderReplacement& operator=(const FolderReplacement&) = delete;

    const std::filesystem::path& staging() const { return staging_; }

    // Puts the staging folder in place of the target: the old folder is moved aside, the staging
    // folder renamed to the target, then the old one removed. When the rename fails the old folder is
    // put back and OutputLocationError names the target.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path staging_;
    bool committed_ = false;
};

} // namespace ferrow::files
