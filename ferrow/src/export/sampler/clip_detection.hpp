// The clip candidates of one processed stem: loops and fills per section on the song's bar lines and,
// on percussive and vocal stems, one-shots; near-duplicates removed and at most 28 loops and fills
// kept so that no stem crowds out the others.
// Times are seconds in the stem, beats count from its start at the package tempo.
#pragma once

#include "export/sampler/clip_selection.hpp"
#include "export/sampler/detected_clip.hpp"
#include "models/feature_results.hpp"
#include "models/model_enums.hpp"

#include "midi/midi_file.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::sampler
{

// Loops and fills of one stem; its one-shots come on top.
constexpr std::size_t clips_per_stem = 28;

// What the song tells the detection about a stem: the song's bar lines in the stem's seconds (none:
// bars counted from the stem's start) and the stem's own MIDI part on the stem's timeline, when the
// song has one for it (its one-shots are then its notes, otherwise the hits heard in the audio).
struct StemGuide
{
    std::vector<double> bar_times;
    std::optional<std::vector<midi::Note>> midi_notes;
    int beats_per_bar = 4;
};

// Candidates of a mono stem in memory (`samples` at `sample_rate`); `source_path` is only recorded.
// No samples, or an RMS below 1e-05 (silence), give none. Sections are clamped to the stem first.
// A tempo that is not positive counts as 120 BPM. Loops and fills are de-duplicated (a shorter loop
// from the start of a kept longer one only when it sounds different) and thinned to clips_per_stem;
// one-shots are added after. Every candidate comes with its waveform preview.
std::vector<DetectedClip> detect_clips(std::span<const float> samples, int sample_rate,
                                       const std::filesystem::path& source_path, models::StemType stem_type,
                                       const std::vector<models::Section>& sections, double tempo_bpm,
                                       const StemGuide& guide = {});

// detect_clips on the stem file as the average of its channels at its own rate: decoded once for its
// features (transformed on `workers` threads, with the same candidates for any number), then only the
// stretches the candidates need are read again, so a long stem is never held whole. Throws
// std::runtime_error naming the file when it cannot be read.
std::vector<DetectedClip> detect_stem_clips(const std::filesystem::path& stem_path,
                                            models::StemType stem_type,
                                            const std::vector<models::Section>& sections, double tempo_bpm,
                                            const StemGuide& guide = {}, std::size_t workers = 1);

} // namespace ferrow::sampler
