// A fault of the place ferrow writes to: the output folder cannot be created, or a file cannot be
// written into it because the disk is full or read-only or permission is missing. Unlike a fault of
// one input file, no later file of the run could be written either, so the run stops with this one
// error instead of collecting a warning per file.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ferrow::files
{

class OutputLocationError : public std::runtime_error
{
public:
    OutputLocationError(const std::string& message, std::filesystem::path path, std::error_code code);

    const std::filesystem::path& path() const { return path_; }
    std::error_code code() const { return code_; }

private:
    std::filesystem::path path_;
    std::error_code code_;
};

// "Cannot create output folder {folder}: {reason}".
OutputLocationError cannot_create_folder(const std::filesystem::path& folder, std::error_code code,
                                         const std::string& reason);

// "Cannot write output file {file}: {reason}", the reason being the system's text for `code`.
OutputLocationError cannot_write_file(const std::filesystem::path& file, std::error_code code);

} // namespace ferrow::files
