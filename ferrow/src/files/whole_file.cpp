#include "files/whole_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;

constexpr std::string_view partial_mark = ".partial";

void remove_quietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace

fs::path partial_path(const fs::path& target)
{
    std::string name(1, '.');
    name += target.stem().string();
    name += partial_mark;
    name += target.extension().string();
    return target.parent_path() / name;
}

bool is_partial_file(const fs::path& path)
{
    const std::string name = path.filename().string();
    const std::string stem = path.stem().string();
    return name.size() > 1 && name.front() == '.' && stem.size() > partial_mark.size() &&
           stem.ends_with(partial_mark);
}

void write_whole(const fs::path& target, const std::function<void(const fs::path& partial)>& write)
{
    const fs::path partial = partial_path(target);
    try
    {
        write(partial);
        if (!fs::exists(partial))
            throw std::runtime_error("Nothing was written for " + target.string());
        fs::rename(partial, target);
    }
    catch (...)
    {
        remove_quietly(partial);
        throw;
    }
}

void write_whole_bytes(const fs::path& target, std::string_view bytes)
{
    write_whole(
        target,
        [&](const fs::path& partial)
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            if (!out)
                throw std::runtime_error("Cannot write " + target.string() + ": " + std::strerror(errno));
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out)
                throw std::runtime_error("Cannot write " + target.string() + ": " + std::strerror(errno));
        });
}

void remove_partial_files(const fs::path& folder)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        if (entry.is_regular_file() && is_partial_file(entry.path()))
            remove_quietly(entry.path());
    }
}

} // namespace ferrow::files
