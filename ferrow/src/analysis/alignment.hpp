// Where the song starts: the alignment at the target rate, the user's tempo adjustments and the
// trim offset applied to every audio and MIDI file.
#pragma once

#include "analysis/bpm_detection.hpp"
#include "analysis/song_pass.hpp"
#include "models/config.hpp"
#include "models/models.hpp"

#include <cstdint>
#include <optional>

namespace ferrow::alignment
{

// Offset = the downbeat; offset samples = offset × target rate rounded to the nearest integer
// (ties to even); samples per beat = 60 / tempo × target rate. Throws std::invalid_argument for a
// tempo that is not positive.
models::AlignmentResult compute_alignment(const models::BPMResult& result, std::int64_t target_sr = 48000);

// The analysed result after the user's adjustments, with what changed for the console.
struct TempoAdjustment
{
    models::BPMResult result;
    bool downbeat_shifted = false;        // by the beat offset; the new time is result.downbeat_time
    std::optional<double> overridden_bpm; // the analysed tempo that the manual tempo replaced
    std::optional<double> snapped_bpm;    // the tempo before snapping, when snapping changed it
};

// In order: the downbeat moves by `beat_offset` beats of the analysed tempo (never before 0 s);
// `bpm_override` replaces the tempo; otherwise `snap_bpm` rounds it to the nearest whole number
// (ties to even). Beats, onsets and leading silence stay as analysed.
TempoAdjustment adjust_tempo(const models::BPMResult& analysed, const config::TavrinPrepConfig& config);

// The end of the silence shared by every stem and the full mix: the earliest
// bpm_detection::detect_sound_start over the files, each streamed once at its own rate, several
// at a time (the analysed rhythm source is not decoded again). Files without sound are passed
// over; none when no file has sound. Decoding errors propagate.
std::optional<double> shared_silence_end(const models::ProjectInventory& inventory,
                                         const std::optional<bpm_detection::RhythmAnalysis>& analysis);

// The offset trimmed from every audio and MIDI file, by alignment mode: 0 when `align_downbeat` is
// off or the mode is "none"; the (adjusted) downbeat for "downbeat" (0 without analysis); for any
// other mode the shared silence end, falling back to the analysed leading silence (0 without
// analysis) when no file has sound or the scan fails. `analysis` carries the adjusted result.
double choose_trim_offset(const config::TavrinPrepConfig& config, const models::ProjectInventory& inventory,
                          const std::optional<bpm_detection::RhythmAnalysis>& analysis);

// Whether the trim offset is the silence shared by every file, so that every file must be read for it.
bool trim_needs_every_file(const config::TavrinPrepConfig& config);

// The trim offset of choose_trim_offset when it can be known before the tempo analysis ends, from
// the song pass (read with every file when trim_needs_every_file): with alignment off or "none",
// and for the shared silence when some file has sound and every file could be read. None for
// "downbeat" and whenever choose_trim_offset would fall back on the analysis.
std::optional<double> trim_before_tempo(const config::TavrinPrepConfig& config,
                                        const bpm_detection::SongPass& pass);

} // namespace ferrow::alignment
