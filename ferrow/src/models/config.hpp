// The configuration of one run: every option plus the output folders derived from them.
#pragma once

#include "files/output_lock.hpp"
#include "models/model_enums.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ferrow::config
{

// An exact fraction in lowest terms with a positive denominator.
struct Fraction
{
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;

    bool operator==(const Fraction&) const = default;
};

// Reads "1/16", "3", "-2/4", "0.25" or "1e-2" exactly; throws std::invalid_argument otherwise.
Fraction parse_fraction(const std::string& text);

struct TavrinPrepConfig
{
    std::filesystem::path source_dir = std::filesystem::current_path();
    std::filesystem::path output_dir = "processed";
    bool dry_run = false;
    bool verbose = false;
    bool skip_existing = false;
    bool force = false;
    bool separate_missing = false;
    std::int64_t target_sr = 48000;
    std::int64_t target_channels = 2;
    std::string quantize_grid = "1/16";
    double min_note_ms = 40.0;
    models::SeparatorBackend separator = models::SeparatorBackend::DEMUCS;
    std::string demucs_model = "htdemucs";
    bool choose_stems = false;
    bool choose_grid_anchor = false;
    bool detect_sections = false;
    bool repair_midi = false;
    bool requantize_midi = false;
    std::string requantize_mode = "light";
    bool reseparate = false;
    bool apply_features = false;
    bool export_als = false;
    bool export_sampler = false;
    std::optional<std::filesystem::path> als_template;
    std::int64_t ableton_version = 12;
    std::optional<double> bpm_override;
    bool snap_bpm = false;
    bool align_downbeat = true;
    std::string align_mode = "silence"; // "silence", "downbeat" or "none"
    std::int64_t beat_offset = 0;
    bool detect_downbeat = true;
    bool per_beat_warp_markers = true;

    // `output_dir` when absolute, else resolved against `source_dir` (never the current folder).
    std::filesystem::path resolved_output_dir() const;
    std::filesystem::path stems_dir() const { return resolved_output_dir() / "stems"; }
    std::filesystem::path midi_dir() const { return resolved_output_dir() / "midi"; }
    std::filesystem::path reports_dir() const { return resolved_output_dir() / "reports"; }
    std::filesystem::path generated_stems_dir() const { return resolved_output_dir() / "stems_generated"; }

    Fraction quantize_fraction() const { return parse_fraction(quantize_grid); }

    // Locks the output folder for the caller's run (files/output_lock.hpp: `on_wait` is told when
    // another run holds it, and this one waits), creates the stems, MIDI and reports folders and
    // removes the partial files a killed run left in them, which only the lock makes safe: another
    // live run's partial files are never removed. A dry run creates and locks nothing. The
    // separation engines create the generated-stems folder themselves.
    [[nodiscard]] files::OutputFolderLock ensure_output_dirs(const std::function<void()>& on_wait) const;
};

} // namespace ferrow::config
