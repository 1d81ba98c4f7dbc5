// Result records of the optional analyses and exports, written as their JSON reports.
#pragma once

#include "models/model_enums.hpp"
#include "models/record_fields.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::models
{

// Plain records that carry the outcome of each optional feature from the code that computes it to
// its JSON report. Each one lists its members once in a static `fields` function, which hands
// every name and member to a visitor in a fixed order. `Self` is deduced, so the same list serves
// a const record being read and a mutable one being filled. Records nest through vectors and
// optionals, and the defaulted equality compares every member, doubles exactly. A new member
// therefore needs its own `visit` line, or it takes part in equality without reaching the visitor.
struct StemComparisonMetrics
{
    double rms_energy = 0.0;
    double spectral_centroid_mean = 0.0;
    double silence_ratio = 0.0;
    double correlation = 0.0;

    bool operator==(const StemComparisonMetrics&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("rms_energy", self.rms_energy);
        visit("spectral_centroid_mean", self.spectral_centroid_mean);
        visit("silence_ratio", self.silence_ratio);
        visit("correlation", self.correlation);
    }
};

// Sets one stem's original beside its generated counterpart. Paths and metrics are optional on
// each side, so a stem known on one side only can still be recorded.
struct StemComparisonEntry
{
    StemType stem_type = StemType::OTHER;
    std::optional<std::filesystem::path> original_path;
    std::optional<std::filesystem::path> generated_path;
    std::optional<StemComparisonMetrics> original_metrics;
    std::optional<StemComparisonMetrics> generated_metrics;
    // Until a comparison fills the entry, it favours the original with a confidence of 0.
    std::string recommendation = "original";
    double confidence = 0.0;

    bool operator==(const StemComparisonEntry&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("stem_type", self.stem_type);
        visit("original_path", self.original_path);
        visit("generated_path", self.generated_path);
        // Hands over a whole optional record; the metrics have a `fields` list of their own for
        // their members.
        visit("original_metrics", self.original_metrics);
        visit("generated_metrics", self.generated_metrics);
        visit("recommendation", self.recommendation);
        visit("confidence", self.confidence);
    }
};

struct StemComparisonResult
{
    std::vector<StemComparisonEntry> comparisons;
    // Separate from the list, so comparisons can be recorded without having been acted on.
    bool applied = false;

    bool operator==(const StemComparisonResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("comparisons", self.comparisons);
        visit("applied", self.applied);
    }
};

struct AnchorCandidate
{
    double time = 0.0;
    // Starts at 1, unlike the bar numbers in Section, which start at 0.
    std::int64_t bar_estimate = 1;
    double confidence = 0.0;
    std::string reason;

    bool operator==(const AnchorCandidate&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        // The only member here passed with `required`; the others are visited without it and have
        // usable defaults.
        visit("time", self.time, required);
        visit("bar_estimate", self.bar_estimate);
        visit("confidence", self.confidence);
        visit("reason", self.reason);
    }
};

struct GridAnchorResult
{
    std::vector<AnchorCandidate> candidates;
    // Held by value rather than as an index, so later changes to `candidates` do not reach it.
    // Empty means that none is recommended.
    std::optional<AnchorCandidate> recommended;
    std::vector<std::string> analysis_notes;

    bool operator==(const GridAnchorResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("candidates", self.candidates);
        visit("recommended", self.recommended);
        visit("analysis_notes", self.analysis_notes);
    }
};

// A labelled stretch of the song, given both in time and in bars.
struct Section
{
    std::string label;
    double start_time = 0.0;
    double end_time = 0.0;
    std::int64_t start_bar = 0;
    std::int64_t end_bar = 0;
    double confidence = 0.0;

    bool operator==(const Section&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        // The label and both times carry `required`, since a section means little without them;
        // bars and confidence fall back to 0.
        visit("label", self.label, required);
        visit("start_time", self.start_time, required);
        visit("end_time", self.end_time, required);
        visit("start_bar", self.start_bar);
        visit("end_bar", self.end_bar);
        visit("confidence", self.confidence);
    }
};

struct SectionDetectionResult
{
    std::vector<Section> sections;
    std::string method;

    bool operator==(const SectionDetectionResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("sections", self.sections);
        visit("method", self.method);
    }
};

// Filled step by step by repair_midi, which shares one record between its two passes over each
// instrument.
struct MIDIRepairResult
{
    std::optional<std::filesystem::path> input_path;
    // Stays empty after a report or a dry run, when no file is written.
    std::optional<std::filesystem::path> output_path;
    std::string key_detected;
    // Counts only notes outside the key. Overlapping notes add an entry to `details` without
    // raising this number, so the list can be longer than the count.
    std::int64_t notes_flagged = 0;
    // Never above `notes_flagged`; when applying, the difference is the notes whose nearest scale
    // tone lies outside 0..127.
    std::int64_t notes_repaired = 0;
    // Counts the notes that were cut short, one for each overlapping pair, and only when applying.
    std::int64_t stacked_chords_fixed = 0;
    // ordered_json keeps keys in the order they were added, so "repaired_to" or "repair_skipped"
    // follows the description of the note.
    std::vector<nlohmann::ordered_json> details; // free-form objects, one per flagged note

    bool operator==(const MIDIRepairResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("input_path", self.input_path);
        visit("output_path", self.output_path);
        visit("key_detected", self.key_detected);
        visit("notes_flagged", self.notes_flagged);
        visit("notes_repaired", self.notes_repaired);
        visit("stacked_chords_fixed", self.stacked_chords_fixed);
        visit("details", self.details);
    }
};

// Filled by requantize_midi; the counts and shifts describe the planned moves even when nothing is
// applied.
struct RequantizeResult
{
    std::optional<std::filesystem::path> input_path;
    std::optional<std::filesystem::path> output_path;
    std::string mode = "light";
    // In "light" mode, leaves out notes whose larger shift is under 20 ms.
    std::int64_t notes_moved = 0;
    // Both shifts are rounded to hundredths of a millisecond, and the average is taken over
    // `notes_moved`, not over all notes in the file.
    double max_shift_ms = 0.0;
    double avg_shift_ms = 0.0;

    bool operator==(const RequantizeResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("input_path", self.input_path);
        visit("output_path", self.output_path);
        visit("mode", self.mode);
        visit("notes_moved", self.notes_moved);
        visit("max_shift_ms", self.max_shift_ms);
        visit("avg_shift_ms", self.avg_shift_ms);
    }
};

struct ReseparationResult
{
    SeparatorBackend backend = SeparatorBackend::DEMUCS;
    std::string model;
    std::string target = "full_mix";
    std::optional<std::filesystem::path> input_path;
    // A plain list rather than an optional one, so having no stems is shown by an empty list.
    std::vector<std::filesystem::path> output_stems;
    bool was_forced = false;

    bool operator==(const ReseparationResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("backend", self.backend);
        visit("model", self.model);
        visit("target", self.target);
        visit("input_path", self.input_path);
        visit("output_stems", self.output_stems);
        visit("was_forced", self.was_forced);
    }
};

struct ALSExportResult
{
    std::optional<std::filesystem::path> output_path;
    std::int64_t tracks_created = 0;
    std::int64_t midi_tracks_created = 0;
    // Optional, so that an export without a tempo differs from one with a tempo of 0.
    std::optional<double> bpm_set;
    std::optional<std::filesystem::path> template_used;

    bool operator==(const ALSExportResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("output_path", self.output_path);
        visit("tracks_created", self.tracks_created);
        // Visited separately from `tracks_created`; the record itself enforces no relation between
        // the two counts.
        visit("midi_tracks_created", self.midi_tracks_created);
        visit("bpm_set", self.bpm_set);
        visit("template_used", self.template_used);
    }
};

} // namespace ferrow::models
