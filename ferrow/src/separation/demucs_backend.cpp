// Demucs as a program: it reads the input, normalises it against the mean of its channels, applies
// the model with one random shift over chunks overlapping by a quarter, undoes the normalisation and
// writes each source.
#include "separation/engine_separation.hpp"
#include "separation/separation_backend.hpp"
#include "separation/stem_files.hpp"

#include <stdexcept>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;

constexpr EngineProgram demucs_program{"FERROW_DEMUCS", "demucs"};

// The sources in the model's order; a model we do not know keeps the order Demucs wrote them in.
std::vector<NamedFile> sources_written(const fs::path& model_folder, const std::string& model)
{
    if (!fs::is_directory(model_folder))
    {
        return {};
    }
    std::vector<fs::path> files = wav_files_in_write_order(model_folder);
    if (const auto order = demucs_source_order(model))
    {
        files = in_source_order(files, *order);
    }
    std::vector<NamedFile> named;
    for (const fs::path& file : files)
    {
        named.push_back({file, file.filename().string()});
    }
    return named;
}

} // namespace

void check_demucs_model(const std::string& model)
{
    if (model.empty() || model.front() == '.' || model.front() == '-' || model.find('/') != std::string::npos)
    {
        throw std::invalid_argument("Invalid Demucs model name: '" + model + "'");
    }
}

DemucsBackend::DemucsBackend(std::string model, bool verbose)
    : engine_(demucs_program), model_(std::move(model)), verbose_(verbose)
{
}

std::vector<std::string> demucs_arguments(const fs::path& program, const std::string& model,
                                          const fs::path& scratch, const fs::path& input)
{
    return {program.string(),
            "-n",
            model,
            "--shifts",
            "1",
            "--overlap",
            "0.25",
            "-o",
            fs::absolute(scratch).string(),
            "--filename",
            "{stem}.{ext}",
            fs::absolute(input).string()};
}

models::SeparationResult DemucsBackend::separate(const fs::path& input, const fs::path& output_folder)
{
    if (!is_available())
    {
        throw std::runtime_error(not_installed_message(models::SeparatorBackend::DEMUCS));
    }
    check_demucs_model(model_);
    const EngineCall call{"demucs",
                          [&](const fs::path& scratch)
                          { return demucs_arguments(engine_.program(), model_, scratch, input); },
                          [&](const fs::path& scratch) { return sources_written(scratch / model_, model_); }};
    return {models::SeparatorBackend::DEMUCS, model_, input,
            separate_through_scratch(call, input, output_folder, verbose_)};
}

} // namespace ferrow::separation
