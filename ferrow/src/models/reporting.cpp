/*
 * Turns records into JSON files in the reports folder and reads a manifest back. The manifest is
 * written through the same path as the feature reports, so text form and folder handling are alike
 * for both. Reading takes a full file path and not the configuration, so it also works on another
 * run's output.
 */
#include "models/reporting.hpp"

#include "files/output_folder.hpp"
#include "files/whole_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ferrow::reporting
{
namespace
{

// Takes the reason from errno, so it must be called right after the failing operation, before
// another call can overwrite it.
std::runtime_error file_error(const char* action, const std::filesystem::path& path)
{
    return std::runtime_error(std::string("Cannot ") + action + " " + path.string() + ": " +
                              std::strerror(errno));
}

} // namespace

std::string report_text(const models::Json& data)
{
    // With `replace`, invalid UTF-8, for example from a file name, becomes U+FFFD; the default
    // handler would throw and lose the whole report.
    return data.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

std::filesystem::path write_json_report(const models::Json& data, const std::string& file_name,
                                        const config::TavrinPrepConfig& config)
{
    const auto folder = config.reports_dir();
    // The folder has to exist before the file can be written into it.
    files::create_output_folder(folder);
    const auto path = folder / file_name;
    files::write_whole_bytes(path, report_text(data));
    return path;
}

std::filesystem::path write_manifest(const models::ProcessingManifest& manifest,
                                     const config::TavrinPrepConfig& config)
{
    return write_json_report(models::to_json(manifest), "manifest.json", config);
}

models::ProcessingManifest read_manifest(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        throw file_error("read", path);
    }
    // Covers both parsing and field checks, so either kind of error gets the file's path in front.
    try
    {
        return models::from_json<models::ProcessingManifest>(models::Json::parse(in));
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error("Invalid manifest " + path.string() + ": " + error.what());
    }
}

} // namespace ferrow::reporting
