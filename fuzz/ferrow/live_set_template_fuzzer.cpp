// Any bytes as a Live Set template, then the set of a small song built from it. The first byte picks
// what the rest is: the file as stored (gzip), or the XML inside it, gzipped here so the fuzzer
// spends its time on the document rather than on checksums. A template either reads or fails with a
// TemplateError; a template that reads has the parts every export needs; building the song's set
// on it succeeds or throws, never crashes.
#include "export/als/gzip_codec.hpp"
#include "export/als/live_set_build.hpp"
#include "export/als/template_reader.hpp"
#include "fuzz_entry.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace
{
using namespace ferrow;

const models::ProcessingManifest& song()
{
    static const models::ProcessingManifest manifest = []
    {
        models::ProcessingManifest song;
        song.song_title = "Fuzz Song";
        song.bpm = 120.0;
        song.beat_times = {0.5, 1.0, 1.5, 2.0};
        song.offset_seconds = 0.5;
        song.stems = {{"/song/processed/stems/00_full_mix.wav", models::StemType::FULL_MIX, false, {}},
                      {"/song/processed/stems/01_drums.wav", models::StemType::DRUMS, false, {}},
                      {"/song/processed/stems/02_other.wav", models::StemType::OTHER, false, {}}};
        song.midi_files = {{"/song/processed/midi/bass.cleaned.mid", models::StemType::BASS, false, {}}};
        return song;
    }();
    return manifest;
}

// The song's files, without touching the disk.
const als::ClipFiles& files_in_memory()
{
    static const als::ClipFiles files{[](const std::filesystem::path&) { return true; },
                                      [](const std::filesystem::path& path) {
                                          return als::StemFacts{path, 4 * 48000, 48000, 1700000000};
                                      },
                                      [](const std::filesystem::path&)
                                      {
                                          midi::MidiFile file;
                                          midi::Instrument part;
                                          part.notes = {{36, 100, 0.0, 0.5}, {43, 90, 1.0, 1.5}};
                                          file.instruments = {part};
                                          return file;
                                      }};
    return files;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string stored = data[0] % 2 == 0 ? als::gzip(rest) : std::string(rest);

    auto parse = als::try_parse_template(stored);
    if (!parse.document)
    {
        if (parse.error.empty())
        {
            __builtin_trap();
        }
        return 0;
    }
    als::live_set_parts(*parse.document); // a template that read has every part; throwing here is a fault
    try
    {
        const als::LiveSetInputs inputs{song(), 120.0, data[0] % 4 < 2 ? 12 : 11, std::nullopt,
                                        "/song/processed/Fuzz Song.als"};
        als::build_live_set(*parse.document, inputs, files_in_memory());
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
