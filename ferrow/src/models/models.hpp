// The plain records passed between ferrow's stages. Each record lists its fields once, in
// declaration order, in `fields`; model_json.hpp builds the JSON form from that list.
#pragma once

#include "models/feature_results.hpp"
#include "models/model_enums.hpp"
#include "models/record_fields.hpp"
#include "models/sampler_records.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::models
{

// One file found in the source folder, whether audio or MIDI. Only the path and role must be
// present in JSON; the audio properties are optionals, so "not known" is written as null and stays
// distinct from zero.
struct DiscoveredFile
{
    std::filesystem::path path;
    FileRole role = FileRole::UNKNOWN;
    StemType stem_type = StemType::OTHER;
    // Empty when there is no number, which keeps a real track 0 distinguishable.
    std::optional<std::int64_t> track_number;
    std::string stem_name;
    std::optional<std::int64_t> sample_rate;
    std::optional<std::int64_t> channels;
    std::optional<std::int64_t> frames;
    std::optional<double> duration_seconds;
    std::optional<std::string> subtype; // the audio library's sample-format name, e.g. "FLOAT"

    // The defaulted comparison covers every member and compares doubles exactly, so a record
    // holding a NaN is not even equal to itself.
    bool operator==(const DiscoveredFile&) const = default;

    // `Self` is deduced as const when a record is written and as mutable when it is read, so one
    // list serves both directions. A member left out of the list still takes part in operator==
    // but is neither written nor read, so a new member needs its line here.
    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        // The third argument makes reading fail if the key is missing. Fields visited without it
        // keep their member initialiser instead.
        visit("path", self.path, required);
        visit("role", self.role, required);
        visit("stem_type", self.stem_type);
        visit("track_number", self.track_number);
        visit("stem_name", self.stem_name);
        visit("sample_rate", self.sample_rate);
        visit("channels", self.channels);
        visit("frames", self.frames);
        visit("duration_seconds", self.duration_seconds);
        visit("subtype", self.subtype);
    }
};

// What a scan of the source folder yields. The full mix has its own optional slot apart from the
// stems, so code that walks `stems` does not meet it there unless it was added to both.
struct ProjectInventory
{
    std::filesystem::path source_dir;
    std::optional<DiscoveredFile> full_mix;
    std::vector<DiscoveredFile> stems;
    std::vector<DiscoveredFile> midi_files;
    std::string song_title;
    std::vector<std::string> warnings;

    bool operator==(const ProjectInventory&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("source_dir", self.source_dir, required);
        // Nested records are converted through their own `fields`, so an error inside reads like
        // "full_mix.role". With no full mix the value is null.
        visit("full_mix", self.full_mix);
        visit("stems", self.stems);
        visit("midi_files", self.midi_files);
        visit("song_title", self.song_title);
        visit("warnings", self.warnings);
    }
};

// Times in seconds of the source audio. The tempo and the beats count quarter notes, also in 6/8
// and 12/8, whose felt beats are dotted quarters.
struct BPMResult
{
    double bpm = 0.0;
    double confidence = 0.0;
    std::vector<double> beat_times;
    double downbeat_time = 0.0;
    std::vector<double> onset_times;
    double leading_silence = 0.0;
    std::string time_signature = "4/4"; // "2/4", "3/4", "4/4", "6/8" or "12/8" (models/time_signature.hpp)

    bool operator==(const BPMResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("bpm", self.bpm, required);
        visit("confidence", self.confidence);
        visit("beat_times", self.beat_times);
        visit("downbeat_time", self.downbeat_time);
        visit("onset_times", self.onset_times);
        visit("leading_silence", self.leading_silence);
        visit("time_signature", self.time_signature);
    }
};

// All four fields are required, so a partial alignment is rejected and not filled up with zeros.
// The offset is held both in seconds and in whole samples; nothing here keeps the two in step, so
// whoever sets one must set the other.
struct AlignmentResult
{
    double offset_seconds = 0.0;
    std::int64_t offset_samples = 0;
    double bpm = 0.0;
    double samples_per_beat = 0.0;

    bool operator==(const AlignmentResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("offset_seconds", self.offset_seconds, required);
        visit("offset_samples", self.offset_samples, required);
        visit("bpm", self.bpm, required);
        visit("samples_per_beat", self.samples_per_beat, required);
    }
};

// Counts and settings of one MIDI clean-up. The two paths are required, while a missing counter
// reads as 0, the same as "nothing removed".
struct MIDICleanupResult
{
    std::filesystem::path input_path;
    std::filesystem::path output_path;
    std::int64_t tracks_removed = 0;
    std::int64_t tracks_kept = 0;
    // Removed notes are counted by cause in three separate fields; the record holds no total.
    std::int64_t notes_removed_short = 0;
    std::int64_t notes_removed_duplicate = 0;
    std::int64_t notes_removed_pre_offset = 0;
    std::int64_t notes_quantized = 0;
    double offset_applied = 0.0; // seconds
    double tempo_set = 0.0;      // BPM
    std::vector<std::string> warnings;

    bool operator==(const MIDICleanupResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("input_path", self.input_path, required);
        visit("output_path", self.output_path, required);
        visit("tracks_removed", self.tracks_removed);
        visit("tracks_kept", self.tracks_kept);
        visit("notes_removed_short", self.notes_removed_short);
        visit("notes_removed_duplicate", self.notes_removed_duplicate);
        visit("notes_removed_pre_offset", self.notes_removed_pre_offset);
        visit("notes_quantized", self.notes_quantized);
        visit("offset_applied", self.offset_applied);
        visit("tempo_set", self.tempo_set);
        visit("warnings", self.warnings);
    }
};

// Describes one separation run. Backend, model and input must be present when it is read, but the
// list of stems may be missing and then reads as empty.
struct SeparationResult
{
    SeparatorBackend backend = SeparatorBackend::DEMUCS;
    std::string model;
    std::filesystem::path input_path;
    std::vector<std::filesystem::path> output_stems;

    bool operator==(const SeparationResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        // An unknown backend text is an error at this field, not a fall back to DEMUCS; the
        // initialiser only applies to a record built in code.
        visit("backend", self.backend, required);
        visit("model", self.model, required);
        visit("input_path", self.input_path, required);
        visit("output_stems", self.output_stems);
    }
};

// One file in the output. The manifest uses this same record for stems, MIDI files and generated
// stems, so the stem type is required for all three, MIDI included.
struct ProcessedFile
{
    std::filesystem::path output_path;
    StemType stem_type = StemType::OTHER;
    bool was_generated = false;                // true for stems made by separation
    std::vector<std::string> processing_steps; // human-readable notes on what was done

    bool operator==(const ProcessedFile&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("output_path", self.output_path, required);
        visit("stem_type", self.stem_type, required);
        visit("was_generated", self.was_generated);
        visit("processing_steps", self.processing_steps);
    }
};

// The log entry of one optional feature, filled by run_feature and stored in the manifest. On
// failure the warning is added to whatever was gathered up to then: if the summary throws after
// the report was written, `output_files` still lists that report.
struct FeatureInvocation
{
    std::string feature;
    std::string mode = "report"; // "report" or "apply"
    std::vector<std::filesystem::path> output_files;
    std::vector<std::string> warnings;
    // run_feature leaves this unset, so it stays null unless the caller fills it in.
    std::optional<double> confidence;
    std::optional<std::string> recommendation; // one line for the console

    bool operator==(const FeatureInvocation&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        // No field is required here, so an entry with only some of the keys still reads, with the
        // mode falling back to "report".
        visit("feature", self.feature);
        visit("mode", self.mode);
        visit("output_files", self.output_files);
        visit("warnings", self.warnings);
        visit("confidence", self.confidence);
        visit("recommendation", self.recommendation);
    }
};

// One pipeline run; written as "manifest.json" and read back by the export commands.
struct ProcessingManifest
{
    std::string song_title;
    std::optional<double> bpm;
    std::optional<double> bpm_confidence;
    std::optional<double> offset_seconds; // the trim applied to audio and MIDI
    std::optional<std::int64_t> offset_samples;
    std::optional<double> samples_per_beat;
    std::vector<double> beat_times; // source seconds
    double leading_silence = 0.0;
    double downbeat_time = 0.0;
    std::string time_signature = "4/4"; // the song's meter, as BPMResult
    std::int64_t target_sr = 48000;
    std::vector<ProcessedFile> stems; // full mix first
    std::vector<ProcessedFile> midi_files;
    std::vector<ProcessedFile> generated_stems;
    std::vector<std::string> warnings;
    std::vector<FeatureInvocation> features_invoked;
    // Every bar line of the song in processed-stem seconds (source seconds minus offset_seconds),
    // each placed on its attack: the one grid that clips, sections and the Live Set cut on.
    std::vector<double> bar_times;

    bool operator==(const ProcessingManifest&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("song_title", self.song_title);
        visit("bpm", self.bpm);
        visit("bpm_confidence", self.bpm_confidence);
        visit("offset_seconds", self.offset_seconds);
        visit("offset_samples", self.offset_samples);
        visit("samples_per_beat", self.samples_per_beat);
        visit("beat_times", self.beat_times);
        visit("leading_silence", self.leading_silence);
        visit("downbeat_time", self.downbeat_time);
        visit("time_signature", self.time_signature);
        visit("target_sr", self.target_sr);
        visit("stems", self.stems);
        visit("midi_files", self.midi_files);
        visit("generated_stems", self.generated_stems);
        visit("warnings", self.warnings);
        visit("features_invoked", self.features_invoked);
        visit("bar_times", self.bar_times);
    }
};

} // namespace ferrow::models
