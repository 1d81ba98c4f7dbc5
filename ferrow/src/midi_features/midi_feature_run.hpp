// What the two MIDI features share beyond models::run_feature: writing the changed file beside the
// input's name.
#pragma once

#include "midi/midi_file.hpp"
#include "models/config.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace ferrow::features
{

// Writes "{input name without extension}.{suffix}.mid" into `output_folder` when applying outside a
// dry run, and returns the path written.
std::optional<std::filesystem::path> write_applied_midi(const midi::MidiFile& file,
                                                        const std::filesystem::path& input_path,
                                                        const std::filesystem::path& output_folder,
                                                        const std::string& suffix, bool apply,
                                                        const config::TavrinPrepConfig& config);

} // namespace ferrow::features
