// One clip candidate found in a processed stem, before it becomes a file and a pad.
#pragma once

#include "models/model_enums.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace ferrow::sampler
{

struct DetectedClip
{
    std::filesystem::path source_path; // the stem
    models::StemType stem_type = models::StemType::OTHER;
    models::SamplerClipKind kind = models::SamplerClipKind::LOOP;
    std::string section_label;
    double start_time = 0.0; // seconds in the stem
    double end_time = 0.0;
    double start_beat = 0.0; // beats from the start of the stem, may be fractional
    double length_beats = 0.0;
    double confidence = 0.0;      // 0 to 1
    std::string role;             // display name, e.g. "Chorus Drum 8-Beat Loop"
    std::vector<float> signature; // unit-length fingerprint for duplicate detection
    std::vector<double> waveform; // 48 preview peaks, 0 to 1 with 3 decimals

    bool operator==(const DetectedClip&) const = default;
};

} // namespace ferrow::sampler
