/*
 * Builds the output fault with one message form for folders and one for files, keeping path and
 * code beside the text so that a handler need not parse it.
 */
#include "files/output_error.hpp"

namespace ferrow::files
{

OutputLocationError::OutputLocationError(const std::string& message, std::filesystem::path path,
                                         std::error_code code)
    : std::runtime_error(message), path_(std::move(path)), code_(code)
{
}

OutputLocationError cannot_create_folder(const std::filesystem::path& folder, std::error_code code,
                                         const std::string& reason)
{
    // The caller words the reason, so it can name the blocking parent.
    return {"Cannot create output folder " + folder.string() + ": " + reason, folder, code};
}

OutputLocationError cannot_write_file(const std::filesystem::path& file, std::error_code code)
{
    return {"Cannot write output file " + file.string() + ": " + code.message(), file, code};
}

} // namespace ferrow::files
