#include "audio/audio_processing.hpp"

#include "audio/child_process.hpp"
#include "files/output_folder.hpp"
#include "files/whole_file.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>

namespace ferrow::audio_processing
{
namespace
{

namespace fs = std::filesystem;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos)
    {
        return {};
    }
    // The last position exists because a first one was found. For "  ab" plus a line feed, first
    // is 2 and last is 3, so 3 - 2 + 1 keeps two characters.
    return text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
}

// A killed ffmpeg's last words are cut off mid-line; its end says more.
void run_ffmpeg(const std::vector<std::string>& arguments)
{
    const auto run = child_process::run_captured(arguments);
    // The exit status alone decides success, since ffmpeg also writes ordinary messages to
    // standard error.
    if (run.exit_status == 0)
    {
        return;
    }
    const std::string said = trimmed(child_process::utf8_with_replacements(run.standard_error));
    // A negative status means a signal ended ffmpeg. A silent failure is also described by its
    // status, as there is no text to quote.
    if (run.exit_status < 0 || said.empty())
    {
        throw std::runtime_error(child_process::describe_end("ffmpeg", run.exit_status));
    }
    throw std::runtime_error("ffmpeg processing failed: " + said);
}

std::vector<std::string> dry_run_steps(const fs::path& output, bool convert, double offset_seconds,
                                       const config::TavrinPrepConfig& config)
{
    std::vector<std::string> steps{"would write: " + output.string()};
    if (convert)
    {
        steps.push_back(fmt::format("would normalize: sr={}", config.target_sr));
    }
    if (offset_seconds > 0)
    {
        steps.push_back(
            fmt::format("would preserve source timing (detected alignment offset={:.4f}s)", offset_seconds));
    }
    return steps;
}

} // namespace

std::string generate_output_filename(const models::DiscoveredFile& file, std::optional<std::int64_t> index)
{
    // Two digits are a minimum width: 3 becomes "03" and 120 stays "120".
    const std::int64_t number = file.track_number.value_or(index.value_or(0));
    return fmt::format("{:02d}_{}.wav", number, models::to_string(file.stem_type));
}

const std::string& ffmpeg_program()
{
    // A static local is initialised once, even with several threads calling, so later changes to
    // the environment have no effect.
    static const std::string program = []
    {
        const char* chosen = std::getenv("FERROW_FFMPEG");
        return std::string(chosen && *chosen ? chosen : "ffmpeg");
    }();
    return program;
}

bool needs_conversion(const models::DiscoveredFile& file, const config::TavrinPrepConfig& config)
{
    return file.sample_rate != config.target_sr || file.channels != config.target_channels ||
           file.subtype != "FLOAT";
}

// Option order matters to ffmpeg: "-ss" ahead of "-i" seeks in the input, while the rate, channel
// and codec options after it apply to the output. "-y" lets it overwrite without asking.
std::vector<std::string> ffmpeg_arguments(const fs::path& source, const fs::path& output,
                                          std::optional<double> trim_offset,
                                          const config::TavrinPrepConfig& config)
{
    // Absolute paths keep ffmpeg from reading a "name:" prefix as a protocol or a leading "-" as an option.
    std::vector<std::string> arguments{ffmpeg_program(), "-y"};
    if (trim_offset)
    {
        arguments.insert(arguments.end(), {"-ss", fmt::format("{:.6f}", *trim_offset)});
    }
    arguments.insert(arguments.end(),
                     {"-i", fs::absolute(source).string(), "-ar", std::to_string(config.target_sr), "-ac",
                      std::to_string(config.target_channels), "-c:a", "pcm_f32le",
                      fs::absolute(output).string()});
    return arguments;
}

ProcessedAudio process_audio_file(const models::DiscoveredFile& file, const fs::path& output_path,
                                  double offset_seconds, const config::TavrinPrepConfig& config,
                                  const ConvertedHandler& on_converted)
{
    ProcessedAudio result{output_path, {}};
    if (config.skip_existing && !config.force && fs::exists(result.output_path))
    {
        result.steps = {"skipped (already exists)"};
        return result;
    }
    const bool convert = needs_conversion(file, config);
    if (config.dry_run)
    {
        result.steps = dry_run_steps(result.output_path, convert, offset_seconds, config);
        return result;
    }
    const bool trim = config.align_downbeat && offset_seconds > 0;
    files::create_output_folder(result.output_path.parent_path());
    if (convert || trim)
    {
        // ffmpeg writes a partial file, so a failed run never leaves a broken stem that
        // skip_existing would later keep.
        files::write_whole(
            result.output_path,
            [&](const fs::path& partial)
            {
                run_ffmpeg(ffmpeg_arguments(file.path, partial,
                                            trim ? std::optional(offset_seconds) : std::nullopt, config));
                if (on_converted)
                {
                    on_converted();
                }
            });
        if (convert)
        {
            result.steps.push_back(
                fmt::format("normalized: sr={}, ch={}", config.target_sr, config.target_channels));
        }
        if (trim)
        {
            result.steps.push_back(fmt::format("trimmed leading silence: {:.4f}s", offset_seconds));
        }
    }
    else
    {
        files::copy_whole(file.path, result.output_path);
        result.steps.push_back("copied (no processing needed)");
    }
    if (offset_seconds > 0 && !trim)
    {
        result.steps.push_back(
            fmt::format("source timing preserved (detected alignment offset={:.4f}s)", offset_seconds));
    }
    return result;
}

} // namespace ferrow::audio_processing
