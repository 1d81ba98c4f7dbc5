// Stem separation through an outside engine: Demucs (the default) or UVR's audio-separator, each an
// optional program that may be missing. Engines run as programs without a shell, found through
// FERROW_DEMUCS / FERROW_AUDIO_SEPARATOR (a program path) or else as "demucs" / "audio-separator"
// on the executable search path.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"
#include "separation/engine_program.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::separation
{

// The UVR model audio-separator runs; the configured Demucs model does not apply to it.
inline constexpr std::string_view uvr_model_file = "model_bs_roformer_ep_317_sdr_12.9755.ckpt";

class SeparationBackendBase
{
public:
    virtual ~SeparationBackendBase() = default;

    // Whether the engine's program is there and answers `--help`; asked once per backend.
    virtual bool is_available() const = 0;

    // Separates `input` into one WAV file per source, "{source}.wav", in `output_folder`. The engine
    // writes into a scratch folder; only a finished run's files reach the output folder (created
    // then), replacing files of the same names. The engine's output is shown as progress while it
    // runs (every line when verbose). Throws the not-installed error, creating nothing, when the
    // engine is missing, and std::runtime_error with the engine's exit status and last lines when
    // it fails.
    virtual models::SeparationResult separate(const std::filesystem::path& input,
                                              const std::filesystem::path& output_folder) = 0;
};

class DemucsBackend final : public SeparationBackendBase
{
public:
    DemucsBackend(std::string model, bool verbose);

    bool is_available() const override { return engine_.is_available(); }
    models::SeparationResult separate(const std::filesystem::path& input,
                                      const std::filesystem::path& output_folder) override;

private:
    InstalledEngine engine_;
    std::string model_;
    bool verbose_;
};

class UVRBackend final : public SeparationBackendBase
{
public:
    explicit UVRBackend(bool verbose);

    bool is_available() const override { return engine_.is_available(); }
    models::SeparationResult separate(const std::filesystem::path& input,
                                      const std::filesystem::path& output_folder) override;

private:
    InstalledEngine engine_;
    bool verbose_;
};

// Demucs writes its sources as "{scratch}/{model}/{source}.wav"; it normalises the input, shifts and
// chunks by itself.
std::vector<std::string> demucs_arguments(const std::filesystem::path& program, const std::string& model,
                                          const std::filesystem::path& scratch,
                                          const std::filesystem::path& input);

// Demucs names its output folder after the model, so a name must stay one plain folder name: not
// empty, no "/", not starting with "." or "-" (which Demucs would read as an option). Throws
// std::invalid_argument "Invalid Demucs model name: '{model}'" otherwise.
void check_demucs_model(const std::string& model);

// audio-separator writes "{input name}_({Source})_{model}.wav" files into `output_folder`.
std::vector<std::string> audio_separator_arguments(const std::filesystem::path& program,
                                                   const std::filesystem::path& input,
                                                   const std::filesystem::path& output_folder);

// The backend named by `text` ("demucs" or "uvr"); any other text throws std::invalid_argument
// "Unknown separator backend: {text}".
models::SeparatorBackend separator_from_text(std::string_view text);

// "{separator} is not installed." and how to install the engine or point ferrow at it.
std::string not_installed_message(models::SeparatorBackend separator);

// The configured engine, checked to be installed: Demucs with the configured model, or UVR with its
// fixed model. Throws std::runtime_error with not_installed_message when it is missing.
std::unique_ptr<SeparationBackendBase> get_backend(const config::TavrinPrepConfig& config);

} // namespace ferrow::separation
