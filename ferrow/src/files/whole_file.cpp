#include "files/whole_file.hpp"

#include "files/injected_fault.hpp"
#include "files/output_error.hpp"
#include "files/output_folder.hpp"
#include "files/run_footprint.hpp"
#include "files/wav_completeness.hpp"
#include "files/writeback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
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

// The caller sets errno to 0 before the operation, or a stale code would be reported. A stream may
// fail without setting errno, and then a general I/O error stands in.
std::error_code last_error()
{
    return errno != 0 ? std::error_code(errno, std::generic_category())
                      : make_error_code(std::errc::io_error);
}

// The partial file's blocks on the disk before its name replaces the target's: a disk that delays
// allocation reports running out of space here rather than at the write.
void sync_to_disk(const fs::path& partial, const fs::path& target)
{
    const int descriptor = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw cannot_write_file(target, last_error());
    const bool synced = ::fsync(descriptor) == 0;
    const std::error_code error = synced ? std::error_code{} : last_error();
    ::close(descriptor);
    if (!synced)
        throw cannot_write_file(target, error);
}

bool is_wav(const fs::path& path)
{
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".wav";
}

// An outside program or library may end "successfully" with a file cut short by a full disk.
void check_complete(const fs::path& partial, const fs::path& target)
{
    if (!is_wav(target))
        return;
    if (const auto fault = wav_size_fault(partial))
        throw std::runtime_error("Incomplete output file " + target.string() + ": " + *fault);
}

void check_size(const fs::path& partial, const fs::path& target, std::uintmax_t expected)
{
    std::error_code error;
    const std::uintmax_t written = fs::file_size(partial, error);
    if (error)
        throw cannot_write_file(target, error);
    if (written != expected)
        throw std::runtime_error("Incomplete output file " + target.string() + ": " +
                                 std::to_string(written) + " of " + std::to_string(expected) +
                                 " bytes were written");
}

void rename_into_place(const fs::path& partial, const fs::path& target)
{
    // Asked before the rename: afterwards the target exists either way, and an overwritten file
    // would be noted as new.
    const bool is_new = !fs::exists(target);
    std::error_code error;
    fs::rename(partial, target, error);
    if (error)
        throw cannot_write_file(target, error);
    note_written(target.parent_path());
    if (is_new)
        note_created_file(target);
}

} // namespace

fs::path partial_path(const fs::path& target)
{
    std::string name(1, '.');
    name += target.stem().string();
    name += '.' + std::to_string(::getpid());
    name += partial_mark;
    name += target.extension().string();
    return target.parent_path() / name;
}

bool is_partial_file(const fs::path& path)
{
    const std::string name = path.filename().string();
    const std::string stem = path.stem().string();
    // The stem must be longer than the mark itself, so a file named just .partial.wav does not
    // count.
    return name.size() > 1 && name.front() == '.' && stem.size() > partial_mark.size() &&
           stem.ends_with(partial_mark);
}

void write_whole(const fs::path& target, const std::function<void(const fs::path& partial)>& write)
{
    const fs::path partial = partial_path(target);
    try
    {
        {
            const WritebackWhileWriting writeback(partial);
            write(partial);
        }
        if (const std::error_code fault = injected_fault(target))
            throw cannot_write_file(target, fault);
        if (!fs::exists(partial))
            throw std::runtime_error("Nothing was written for " + target.string());
        sync_to_disk(partial, target);
        check_complete(partial, target);
        rename_into_place(partial, target);
    }
    catch (const OutputLocationError&)
    {
        remove_quietly(partial);
        throw;
    }
    catch (...)
    {
        // Checked before the partial file goes: removing it would free the space that ran out.
        const std::error_code fault = write_fault(target.parent_path());
        remove_quietly(partial);
        if (fault)
            throw cannot_write_file(target, fault);
        throw;
    }
}

void write_whole_bytes(const fs::path& target, std::string_view bytes)
{
    write_whole(target,
                [&](const fs::path& partial)
                {
                    errno = 0;
                    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
                    if (!out)
                        throw cannot_write_file(target, last_error());
                    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                    out.close();
                    if (!out)
                        throw cannot_write_file(target, last_error());
                    check_size(partial, target, bytes.size());
                });
}

void copy_whole(const fs::path& source, const fs::path& target)
{
    write_whole(target,
                [&](const fs::path& partial)
                {
                    fs::copy_file(source, partial, fs::copy_options::overwrite_existing);
                    check_size(partial, target, fs::file_size(source));
                    fs::permissions(partial, fs::status(source).permissions());
                    fs::last_write_time(partial, fs::last_write_time(source));
                });
}

void remove_partial_files(const fs::path& folder)
{
    std::error_code error;
    // A folder that cannot be opened gives the end iterator here, so the loop body does not run.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        if (entry.is_regular_file() && is_partial_file(entry.path()))
            remove_quietly(entry.path());
    }
}

} // namespace ferrow::files
