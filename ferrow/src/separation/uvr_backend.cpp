// UVR through the audio-separator program with its fixed roformer model; each file it writes is
// renamed after the source it holds.
#include "separation/engine_separation.hpp"
#include "separation/separation_backend.hpp"
#include "separation/stem_files.hpp"

#include <stdexcept>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;

constexpr EngineProgram audio_separator_program{"FERROW_AUDIO_SEPARATOR", "audio-separator"};

// "0 Song_(Vocals)_x.wav" is to become "vocals.wav", while a file without a group keeps its stem.
// Two files holding the same source get the same name here, a clash that move_into_folder rejects.
std::vector<NamedFile> sources_written(const fs::path& scratch)
{
    std::vector<NamedFile> named;
    for (const fs::path& file : wav_files_in_write_order(scratch))
    {
        named.push_back({file, audio_separator_source(file.stem().string()) + ".wav"});
    }
    return named;
}

} // namespace

UVRBackend::UVRBackend(bool verbose) : engine_(audio_separator_program), verbose_(verbose) {}

std::vector<std::string> audio_separator_arguments(const fs::path& program, const fs::path& input,
                                                   const fs::path& output_folder)
{
    // Absolute paths do not depend on the directory the program runs in, and they begin with "/",
    // so an input named "-x.wav" cannot be read as an option.
    return {program.string(),   fs::absolute(input).string(),
            "--model_filename", std::string(uvr_model_file),
            "--output_format",  "WAV",
            "--output_dir",     fs::absolute(output_folder).string()};
}

models::SeparationResult UVRBackend::separate(const fs::path& input, const fs::path& output_folder)
{
    if (!is_available())
    {
        throw std::runtime_error(not_installed_message(models::SeparatorBackend::UVR));
    }
    // The scratch path is not known yet, so the arguments are built by a callback that receives
    // it. That callback refers to `input` and this backend, so the call must not outlive this
    // function.
    const EngineCall call{"audio-separator",
                          [&](const fs::path& scratch)
                          { return audio_separator_arguments(engine_.program(), input, scratch); },
                          [](const fs::path& scratch) { return sources_written(scratch); }};
    return {models::SeparatorBackend::UVR, std::string(uvr_model_file), input,
            separate_through_scratch(call, input, output_folder, verbose_)};
}

} // namespace ferrow::separation
