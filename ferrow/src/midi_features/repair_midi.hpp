// Harmonic MIDI repair: flags notes outside the detected key and stacked notes of one pitch; when
// applying, moves the former to the nearest scale tone and cuts the latter.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <utility>

namespace ferrow::features
{

models::MIDIRepairResult repair_midi(const std::filesystem::path& midi_path,
                                     const std::filesystem::path& output_folder,
                                     const config::TavrinPrepConfig& config, bool apply);

// Repairs into the MIDI folder and writes "midi_repair.json"; raises only a
// fault of the output location (files::OutputLocationError).
std::pair<models::MIDIRepairResult, models::FeatureInvocation>
run_repair_midi(const std::filesystem::path& midi_path, const config::TavrinPrepConfig& config, bool apply);

} // namespace ferrow::features
