#include "files/folder_replacement.hpp"

#include "files/output_error.hpp"
#include "files/output_folder.hpp"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;

fs::path beside(const fs::path& target, std::string_view suffix)
{
    std::string name = target.filename().string();
    name.insert(name.begin(), '.');
    name.append(suffix);
    return target.parent_path() / name;
}

} // namespace

FolderReplacement::FolderReplacement(fs::path target)
    : target_(std::move(target)), staging_(beside(target_, ".partial"))
{
    std::error_code error;
    if (fs::exists(target_, error) && !fs::is_directory(target_, error))
    {
        throw cannot_create_folder(target_, std::make_error_code(std::errc::not_a_directory),
                                   target_.string() + " is a file, not a folder");
    }
    fs::remove_all(staging_, error);
    create_output_folder(staging_);
}

FolderReplacement::~FolderReplacement()
{
    if (!committed_)
    {
        std::error_code ignored;
        fs::remove_all(staging_, ignored);
    }
}

void FolderReplacement::commit()
{
    const fs::path old = beside(target_, ".old");
    std::error_code error;
    fs::remove_all(old, error);
    const bool had_old = fs::exists(target_, error);
    if (had_old)
    {
        fs::rename(target_, old, error);
        if (error)
            throw cannot_create_folder(target_, error, error.message());
    }
    fs::rename(staging_, target_, error);
    if (error)
    {
        std::error_code ignored;
        if (had_old)
            fs::rename(old, target_, ignored);
        throw cannot_create_folder(target_, error, error.message());
    }
    committed_ = true;
    fs::remove_all(old, error);
}

} // namespace ferrow::files
