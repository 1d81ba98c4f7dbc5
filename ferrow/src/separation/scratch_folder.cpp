#include "separation/scratch_folder.hpp"

#include "files/wav_completeness.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;

// For "/music/out" this gives ".out.separating-", so scratch folders of other output names beside
// it do not match.
std::string scratch_prefix(const fs::path& output_folder)
{
    std::string prefix(1, '.');
    prefix += output_folder.filename().string();
    return prefix + ".separating-";
}

void remove_left_over_scratch(const fs::path& parent, const std::string& prefix)
{
    // A parent that cannot be opened gives an end iterator through the error code, so the loop is
    // skipped instead of throwing.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error))
    {
        if (entry.is_directory() && entry.path().filename().string().starts_with(prefix))
        {
            fs::remove_all(entry.path(), error);
        }
    }
}

// Creates the missing folders of `folder` and returns them, deepest first.
std::vector<fs::path> create_missing_folders(const fs::path& folder)
{
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty() && !fs::exists(at); at = at.parent_path())
    {
        missing.push_back(at);
        // The root is its own parent, so without this break the walk upwards could not end.
        if (at == at.parent_path())
        {
            break;
        }
    }
    fs::create_directories(folder);
    return missing;
}

fs::path make_unique_folder(const fs::path& parent, const std::string& prefix)
{
    // mkdtemp overwrites the six X characters in place, so the pattern must be writable and holds
    // the real path afterwards.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        throw std::runtime_error("Cannot create a scratch folder in " + parent.string() + ": " +
                                 std::strerror(errno));
    }
    return pattern;
}

} // namespace

ScratchFolder::ScratchFolder(const fs::path& output_folder)
{
    fs::path folder = fs::absolute(output_folder).lexically_normal();
    if (!folder.has_filename())
    {
        folder = folder.parent_path(); // "stems_generated/" names the same folder as "stems_generated"
    }
    const fs::path parent = folder.parent_path();
    created_parents_ = create_missing_folders(parent);
    // The sweep has to come before the creation, because the new folder carries the same prefix
    // and would be swept too.
    remove_left_over_scratch(parent, scratch_prefix(folder));
    path_ = make_unique_folder(parent, scratch_prefix(folder));
}

ScratchFolder::~ScratchFolder()
{
    // Errors are collected instead of thrown, since an exception leaving a destructor ends the
    // program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    for (const fs::path& parent : created_parents_)
    {
        fs::remove(parent, ignored); // only while empty
    }
}

std::vector<fs::path> move_into_folder(const std::vector<NamedFile>& files, const fs::path& folder)
{
    std::set<std::string> names;
    for (const NamedFile& named : files)
    {
        if (!names.insert(named.name).second)
        {
            throw std::runtime_error("Two separated files are both named " + named.name);
        }
    }
    // An engine may end "successfully" with a file a full disk cut short; none replaces an earlier one.
    for (const NamedFile& named : files)
    {
        if (const auto fault = files::wav_size_fault(named.file))
        {
            throw std::runtime_error("Incomplete separated file " + named.name + ": " + *fault);
        }
    }
    fs::create_directories(folder);
    std::vector<fs::path> moved;
    for (const NamedFile& named : files)
    {
        moved.push_back(folder / named.name);
        fs::rename(named.file, moved.back());
    }
    return moved;
}

} // namespace ferrow::separation
