// Feel-based requantisation: snaps notes to a sixteenth or triplet grid in one of the modes
// "strict", "light", "swing" and "triplet", and measures how far they move.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <string>
#include <utility>

namespace ferrow::features
{

// The grid point a time snaps to: the nearest one, or in "swing" mode the grid step the time lies
// in, with every odd step pushed late by a third of a step.
double snap_to_grid(double seconds, double step, const std::string& mode);

models::RequantizeResult requantize_midi(const std::filesystem::path& midi_path,
                                         const std::filesystem::path& output_folder, double tempo_bpm,
                                         const std::string& mode, const config::TavrinPrepConfig& config,
                                         bool apply);

// Requantises into the MIDI folder in the configured mode and writes "requantize.json"; raises
// only a fault of the output location (files::OutputLocationError).
std::pair<models::RequantizeResult, models::FeatureInvocation>
run_requantize_midi(const std::filesystem::path& midi_path, double tempo_bpm,
                    const config::TavrinPrepConfig& config, bool apply);

} // namespace ferrow::features
