// The records of a sampler package, the one format ferrow writes and Tavrin Sampler reads: the
// manifest with its clips, banks of 64 pads and controller mappings, and the export's result.
#pragma once

#include "models/model_enums.hpp"
#include "models/record_fields.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::models
{

// One playable piece cut from a stem. Pads refer to it by `clip_id`, so the identifier must stay
// the same between the clip list and the banks.
struct SamplerClip
{
    std::string clip_id; // "clip_" and 12 lower-case hexadecimal digits, unique within the package
    std::string name;
    std::string role;
    SamplerClipKind kind = SamplerClipKind::LOOP;
    StemType stem_type = StemType::OTHER;
    std::string section_label = "full_song";
    // Paths as written: relative to the package folder when the file lies inside the song's output
    // folder, so that a package can be moved as a whole; absolute otherwise.
    std::string source_path; // the processed stem the clip was cut from
    // Both paths are plain strings on purpose of the format: a std::filesystem::path member would
    // be made absolute on writing, and the relative form would be lost.
    std::string clip_path;
    double start_time = 0.0; // seconds in the source stem
    double end_time = 0.0;
    // The position is stored in beats as well as seconds, and the record does not check that they
    // agree. At 120 BPM a clip of 4 beats lasts 2 seconds, so `end_time` would be `start_time`
    // plus 2.
    double start_beat = 0.0; // beats from the start of the stem
    double length_beats = 0.0;
    double bpm = 120.0;
    double confidence = 0.0;
    // Stored separately from `kind`, and both default to a loop; a one-shot clip needs both set.
    bool is_loop = true;
    std::vector<double> waveform; // 48 peak values, 0 to 1

    bool operator==(const SamplerClip&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        // Identifier, name and the two paths are the minimum for a clip to be read; the rest falls
        // back to the initialisers above, such as 120 BPM.
        visit("clip_id", self.clip_id, required);
        visit("name", self.name, required);
        visit("role", self.role);
        visit("kind", self.kind);
        visit("stem_type", self.stem_type);
        visit("section_label", self.section_label);
        visit("source_path", self.source_path, required);
        visit("clip_path", self.clip_path, required);
        visit("start_time", self.start_time);
        visit("end_time", self.end_time);
        visit("start_beat", self.start_beat);
        visit("length_beats", self.length_beats);
        visit("bpm", self.bpm);
        visit("confidence", self.confidence);
        visit("is_loop", self.is_loop);
        visit("waveform", self.waveform);
    }
};

// One pad of a bank, with its place in the grid, the note that addresses it and a copy of the
// clip's name, stem type and kind. The copies do not follow later changes to the clip.
struct SamplerPadAssignment
{
    std::int64_t pad_index = 0;
    std::int64_t row = 0;
    std::int64_t column = 0;
    std::int64_t note = 36;
    std::int64_t midi_channel = 1;
    // Emptiness is stored twice, here and in `empty`. Nothing in the record links them, so code
    // that assigns a clip must also set `empty` to false.
    std::optional<std::string> clip_id; // null for an empty pad
    std::string name;
    StemType stem_type = StemType::OTHER;
    SamplerClipKind kind = SamplerClipKind::LOOP;
    std::string color = "#808080";
    bool empty = true;
    // Kept as free text, so reading accepts other words too; a check for the two modes has to
    // happen elsewhere.
    std::string playback_mode = "trigger"; // "hold" or "trigger"

    bool operator==(const SamplerPadAssignment&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        // Position and note must be in the file even though the members have initialisers, because
        // a pad silently read as index 0 and note 36 would collide with the real first one.
        visit("pad_index", self.pad_index, required);
        visit("row", self.row, required);
        visit("column", self.column, required);
        visit("note", self.note, required);
        visit("midi_channel", self.midi_channel);
        visit("clip_id", self.clip_id);
        visit("name", self.name);
        visit("stem_type", self.stem_type);
        visit("kind", self.kind);
        visit("color", self.color);
        visit("empty", self.empty);
        visit("playback_mode", self.playback_mode);
    }
};

// One page of pads. Reading does not check the number of pads, and a missing list gives a bank
// with none.
struct SamplerBank
{
    std::int64_t index = 0;
    std::string name;
    std::string section_label;
    std::vector<SamplerPadAssignment> pads;

    bool operator==(const SamplerBank&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("index", self.index, required);
        visit("name", self.name, required);
        visit("section_label", self.section_label);
        visit("pads", self.pads);
    }
};

// Tells which notes a controller's pads send. `base_note` and the list are independent fields: if
// "notes" is missing it reads as empty and is not worked out from the base note.
struct SamplerControllerMapping
{
    std::string controller;
    std::int64_t base_note = 36;
    std::int64_t midi_channel = 1;
    std::vector<std::int64_t> notes; // one per pad, in pad order
    bool supports_led_feedback = false;
    std::string led_strategy = "note_velocity";

    bool operator==(const SamplerControllerMapping&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("controller", self.controller, required);
        visit("base_note", self.base_note);
        visit("midi_channel", self.midi_channel);
        visit("notes", self.notes);
        visit("supports_led_feedback", self.supports_led_feedback);
        visit("led_strategy", self.led_strategy);
    }
};

// The root record of a package: clips are listed once, and the pads in the banks point to them by
// identifier. Reading does not check that each identifier on a pad exists among the clips.
struct SamplerPackageManifest
{
    // A missing version reads as 1, and reading accepts any integer here, so refusing an
    // unsupported version is left to the caller.
    std::int64_t format_version = 1;
    std::string song_title;
    double bpm = 120.0;
    std::string time_signature = "4/4";
    std::int64_t target_sr = 48000;
    // These two are real paths and so are written as absolute text, unlike the path strings inside
    // the clips. After a package is moved they still name the old place.
    std::filesystem::path source_dir;
    std::filesystem::path package_dir;
    std::vector<SamplerClip> clips;
    std::vector<SamplerBank> banks;
    std::vector<SamplerControllerMapping> controller_mappings;
    std::vector<std::string> warnings;

    bool operator==(const SamplerPackageManifest&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("format_version", self.format_version);
        visit("song_title", self.song_title);
        visit("bpm", self.bpm);
        visit("time_signature", self.time_signature);
        visit("target_sr", self.target_sr);
        // The two folders are the only keys a package manifest must have; without clips or banks
        // it reads as an empty package.
        visit("source_dir", self.source_dir, required);
        visit("package_dir", self.package_dir, required);
        visit("clips", self.clips);
        visit("banks", self.banks);
        visit("controller_mappings", self.controller_mappings);
        visit("warnings", self.warnings);
    }
};

// The outcome of an export. A default-constructed one, with no paths and zero counts, can stand
// for an export that produced nothing.
struct SamplerExportResult
{
    // Unset is written as null, which differs from an empty path, written as "". Neither this
    // member nor the next is called `output_path`, so run_feature would list only the JSON report
    // for this result.
    std::optional<std::filesystem::path> manifest_path;
    std::optional<std::filesystem::path> package_dir;
    std::int64_t clips_created = 0;
    std::int64_t banks_created = 0;

    bool operator==(const SamplerExportResult&) const = default;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit)
    {
        visit("manifest_path", self.manifest_path);
        visit("package_dir", self.package_dir);
        visit("clips_created", self.clips_created);
        visit("banks_created", self.banks_created);
    }
};

} // namespace ferrow::models
