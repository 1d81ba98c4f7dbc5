// Where the bar grid could start when an intro is ambiguous: ranked candidate anchors from the tempo
// analysis (first beat, first onset, first regular run of beats, first bar after the leading silence).
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"

#include <utility>

namespace ferrow::grid_anchor
{

// Candidates ranked by confidence, highest first (insertion order among equals); the first is the
// recommendation. Bars hold the beats of the tempo's time signature (see models/time_signature.hpp)
// of 60 / bpm seconds each; bar numbers are rounded to the nearest, ties to even. No beat times: no candidates and the note "No beat times available". Throws
// std::invalid_argument for a tempo that is not a positive number.
models::GridAnchorResult analyze_grid_anchors(const models::BPMResult& tempo);

// The analysis as the feature "choose_grid_anchor": report "grid_anchor.json" (not in a dry run),
// recommendation "Anchor at {time:.4f}s (bar {bar})" with the candidate's confidence. Applying
// changes nothing but the mode. An error becomes the warning "choose-grid-anchor failed: {error}"
// with an empty result; only a fault of the output location (files::OutputLocationError) is thrown.
std::pair<models::GridAnchorResult, models::FeatureInvocation>
run_choose_grid_anchor(const models::BPMResult& tempo, const config::TavrinPrepConfig& config, bool apply);

} // namespace ferrow::grid_anchor
