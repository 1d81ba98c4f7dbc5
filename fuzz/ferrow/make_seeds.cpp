// Writes the seed corpora of ferrow's fuzzers into <folder>/<fuzzer>/: the MIDI files and file names
// of a generated song export, MIDI files with each mistake the readers forgive or reject, the JSON
// documents ferrow writes and reads back, quantise grids as users type them, and Live Set templates
// of the shapes the export handles. The sampler package manifest also seeds the plug-in's manifest
// fuzzer.
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "live_set_template.hpp"
#include "midi/file_bytes.hpp"
#include "models/feature_results.hpp"
#include "models/model_json.hpp"
#include "models/models.hpp"
#include "models/sampler_records.hpp"

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
using namespace ferrow;
namespace fs = std::filesystem;

// Stores one seed under its fuzzer's own folder, creating the folders when needed. A seed of the
// same name is replaced, so a rerun refreshes files, but seeds that are no longer generated stay
// behind.
void write_seed(const fs::path& folder, const std::string& fuzzer, const std::string& name,
                const std::string& bytes)
{
    fs::create_directories(folder / fuzzer);
    // Binary mode keeps MIDI and gzip bytes unchanged on platforms that translate line endings in
    // text mode.
    std::ofstream out(folder / fuzzer / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open also leaves the stream in a failed state, so this check covers an output file
    // that could not be created.
    if (!out)
    {
        throw std::runtime_error("cannot write seed " + (folder / fuzzer / name).string());
    }
}

// Copies by iterator range, so zero bytes inside a MIDI file do not cut the text short.
std::string text_of(const midi::Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// A format `format` file of one track holding `events` and an end of track.
midi::Bytes one_track_file(std::uint16_t format, const midi::Bytes& events)
{
    midi::Bytes header;
    midi::append_u16(header, format);
    midi::append_u16(header, 1);
    midi::append_u16(header, 96);
    midi::Bytes track = events;
    // Callers pass their events without the closing event, since it is added here for each file.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    midi::Bytes file;
    // The header chunk has to come first, as a MIDI reader learns the format and track count from
    // it.
    midi::append_chunk(file, "MThd", header);
    midi::append_chunk(file, "MTrk", track);
    return file;
}

// The mistakes of other programs' files, one file each.
std::vector<std::pair<std::string, midi::Bytes>> damaged_midi_files()
{
    // Shared by clean.mid and format-3.mid, which therefore differ in nothing but the format
    // number in the header.
    const midi::Bytes note{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00};
    return {
        {"clean.mid", one_track_file(0, note)},
        {"stray-real-time.mid",
         one_track_file(0, {0x00, 0x90, 0x3C, 0x64, 0x30, 0xFC, 0x30, 0x80, 0x3C, 0x00})},
        {"data-above-127.mid", one_track_file(0, {0x00, 0x90, 0x3C, 0xE4, 0x60, 0x80, 0x3C, 0x00})},
        {"format-3.mid", one_track_file(3, note)},
        {"running-status-across-meta.mid",
         one_track_file(1, {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x60, 0x3C, 0x00})},
        {"impossible-key.mid", one_track_file(0, {0x00, 0xFF, 0x59, 0x02, 0x09, 0x00, 0x00, 0x90, 0x3C, 0x64,
                                                  0x60, 0x80, 0x3C, 0x00})},
        {"tempo-and-signatures.mid",
         one_track_file(1,
                        {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18,
                         0x08, 0x00, 0xFF, 0x59, 0x02, 0xFE, 0x01, 0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00,
                         0xB0, 0x07, 0x64, 0x00, 0xE0, 0x00, 0x40, 0x00, 0xC0, 0x05, 0x60, 0xD0, 0x20})},
    };
}

// Puts at least one entry in each list it fills, so the JSON shows the shape of nested clips, pads
// and mappings instead of empty arrays.
models::SamplerPackageManifest sampler_manifest()
{
    models::SamplerPackageManifest manifest;
    manifest.song_title = "Fuzz Song";
    manifest.source_dir = "/songs/Fuzz Song";
    manifest.package_dir = "/songs/Fuzz Song/processed/sampler";
    models::SamplerClip clip;
    clip.clip_id = "kick";
    clip.name = "Kick";
    clip.role = "one_shot";
    clip.source_path = "stems/1 Drums.wav";
    clip.clip_path = "clips/kick.wav";
    clip.end_time = 0.002;
    clip.is_loop = false;
    clip.waveform = {0.0, 0.5, 1.0};
    manifest.clips.push_back(clip);
    models::SamplerBank bank;
    bank.name = "Bank A";
    models::SamplerPadAssignment pad;
    // Repeats the clip_id of the clip above, so the pad refers to a clip that exists in the same
    // manifest.
    pad.clip_id = "kick";
    pad.name = "Kick";
    pad.color = "#ff735d";
    pad.empty = false;
    bank.pads.push_back(pad);
    manifest.banks.push_back(bank);
    models::SamplerControllerMapping mapping;
    mapping.controller = "generic_8x8";
    mapping.notes = {36, 37, 38};
    manifest.controller_mappings.push_back(mapping);
    manifest.warnings.push_back("one stem was silent");
    return manifest;
}

// Takes only the stem paths from the generated song; title, tempo and beat times are fixed here.
models::ProcessingManifest processing_manifest(const fixtures::SongFiles& song)
{
    models::ProcessingManifest manifest;
    manifest.song_title = "Fuzz Song";
    manifest.bpm = 120.0;
    // The same figure appears in each stem's processing step below, which keeps the document
    // consistent with itself.
    manifest.offset_samples = 24000;
    manifest.beat_times = {0.5, 1.0, 1.5};
    for (const auto& stem : song.stems)
    {
        // Only the text of the path enters the manifest; the audio file is not opened here.
        models::ProcessedFile file;
        file.output_path = stem;
        file.processing_steps.push_back("trimmed by 24000 samples");
        manifest.stems.push_back(file);
    }
    manifest.warnings.push_back("Recovered malformed MIDI data in Keys.mid: stray status byte 0xFC");
    models::FeatureInvocation feature;
    feature.feature = "detect_sections";
    manifest.features_invoked.push_back(feature);
    return manifest;
}

// The live-set fuzzer reads its first byte as the form of the rest: even for XML, odd for the gzip
// file as stored.
void write_template_seeds(const fs::path& folder)
{
    namespace t = als::test;
    t::TemplateSpec grouped;
    grouped.tracks = {{"GroupTrack", "Stems"},
                      {"AudioTrack", "Drums", true, 8},
                      t::midi("MIDI Bass", true),
                      {"MasterTrack", "Main"}};
    // Starts from the standard template and changes the version alone, so this seed differs from
    // "standard" in that one respect.
    t::TemplateSpec live_11 = t::standard_template();
    live_11.minor_version = "11.0_11300";
    t::TemplateSpec scaffold;
    scaffold.tracks = {t::audio("Drums"), t::audio("Other"), t::midi("MIDI Bass"), {"MasterTrack", "Main"}};
    const std::vector<std::pair<std::string, t::TemplateSpec>> templates{{"standard", t::standard_template()},
                                                                         {"grouped", grouped},
                                                                         {"live-11", live_11},
                                                                         {"scaffold", scaffold}};
    for (const auto& [name, spec] : templates)
    {
        const std::string xml = t::TemplateBuilder(spec).xml();
        // The prefix is a char, so one zero byte really is prepended; a "\0" literal would add
        // nothing. The fuzzer tests the first byte modulo 2: 0 makes it gzip the rest, 1 makes it
        // take the rest as stored. It also tests modulo 4, where 0 and 1 both select 12, so 11 is
        // reached only once the byte is mutated to a value such as 2 or 3.
        write_seed(folder, "ferrow_live_set_template", name + ".xml", '\0' + xml);
        write_seed(folder, "ferrow_live_set_template", name + ".als", '\1' + als::gzip(xml));
    }
}

// Generates one small song and derives seeds from its files, then adds the handmade ones. An
// exception from any step ends the run and leaves the seeds already written in place.
void write_seeds(const fs::path& folder)
{
    // Has to outlive the song's use: the MIDI files and the folder listing are read from inside it
    // further down.
    const fixtures::TempDir temp;
    fixtures::SongSpec spec;
    spec.title = "Fuzz Song";
    spec.bars = 2;
    spec.sample_rate = 22050;
    const auto song = fixtures::write_song(temp.path() / "Fuzz Song - Stems", spec);

    auto midi_files = damaged_midi_files();
    for (const auto& path : song.midi_files)
    {
        // Valid files from the generated song join the damaged ones under their own file names. A
        // name equal to one in the damaged list would overwrite that seed.
        midi_files.emplace_back(path.filename().string(), midi::read_file_bytes(path));
    }
    for (const auto& [name, bytes] : midi_files)
    {
        // These three fuzzers all take the raw bytes of a MIDI file as input, so each gets its own
        // copy of the same set.
        for (const char* fuzzer : {"ferrow_midi_reader", "ferrow_key_signature", "ferrow_midi_recovery"})
        {
            write_seed(folder, fuzzer, name, text_of(bytes));
        }
    }

    // Counts on through both loops below, so the handwritten names do not overwrite those from the
    // folder. Directory order is unspecified, so a number may stand for a different name on
    // another run.
    int name_count = 0;
    for (const auto& entry : fs::directory_iterator(song.folder))
    {
        // The discovery fuzzer splits its input at the first zero byte, so this seed gives it the
        // file name and then the title.
        write_seed(folder, "ferrow_discovery_names", "name-" + std::to_string(++name_count),
                   entry.path().filename().string() + '\0' + spec.title);
    }
    for (const std::string name :
         {"Fuzz Song - Stems", "My Song (Drums) - Remix", "__MACOSX", "5 Backing Vocals"})
    {
        // No zero byte here, so the fuzzer takes the whole text as the name and uses an empty
        // title.
        write_seed(folder, "ferrow_discovery_names", "name-" + std::to_string(++name_count), name);
    }

    const models::Section section{"chorus", 8.0, 16.0, 5, 9, 0.75};
    write_seed(folder, "ferrow_model_json", "manifest.json",
               models::to_json(processing_manifest(song)).dump(2));
    write_seed(folder, "ferrow_model_json", "section.json", models::to_json(section).dump(2));
    write_seed(folder, "ferrow_model_json", "sampler.json", models::to_json(sampler_manifest()).dump(2));
    // The same document as sampler.json, stored again under the folder of a second fuzzer that
    // reads this manifest.
    write_seed(folder, "plugin_package_manifest", "ferrow-written.json",
               models::to_json(sampler_manifest()).dump(2));

    int grid_count = 0;
    // Mixes fractions, decimals, an exponent, a whole number and surrounding spaces. "-2/4" is not
    // in lowest terms: the config fuzzer traps if it comes back unreduced, as the greatest common
    // divisor of 2 and 4 is 2, but accepts -1/2.
    for (const std::string grid : {"1/16", "0.25", "-2/4", "1e-2", "3", " 1/8 "})
    {
        write_seed(folder, "ferrow_config", "grid-" + std::to_string(++grid_count), grid);
    }
    write_template_seeds(folder);
}
} // namespace

int main(int argc, char* argv[])
{
    // A wrong argument count exits with 2 and a failure while writing with 1, so a calling script
    // can tell them apart.
    if (argc != 2)
    {
        std::cerr << "usage: ferrow-fuzz-seeds <seed folder>\n";
        return 2;
    }
    try
    {
        write_seeds(argv[1]);
    }
    catch (const std::exception& error)
    {
        std::cerr << "ferrow-fuzz-seeds: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
