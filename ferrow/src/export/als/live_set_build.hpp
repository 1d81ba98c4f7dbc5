// Shaping a template document into the set of one song: tracks kept, cloned, renamed and removed,
// one clip per stem and per MIDI part, the tempo and identifiers. Works on the document in memory;
// the files the clips describe are read through ClipFiles.
#pragma once

#include "export/als/audio_clip.hpp"
#include "export/als/warp_markers.hpp"
#include "midi/midi_file.hpp"
#include "models/models.hpp"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::als
{

// How the build learns about the stem and MIDI files; files_on_disk() reads the real ones.
struct ClipFiles
{
    std::function<bool(const std::filesystem::path&)> exists;
    std::function<StemFacts(const std::filesystem::path&)> stem_facts;
    std::function<midi::MidiFile(const std::filesystem::path&)> read_midi;
};
ClipFiles files_on_disk();

struct LiveSetInputs
{
    const models::ProcessingManifest& manifest;
    double tempo = 120.0;
    std::int64_t ableton_version = 12;
    std::optional<std::vector<WarpPair>> warp_pairs;
    std::filesystem::path set_path; // where the set will be written; sample paths are relative to it
};

struct LiveSetBuild
{
    std::int64_t tracks_created = 0;      // audio clips built
    std::int64_t midi_tracks_created = 0; // MIDI clips built
    std::vector<std::string> warnings;    // one per stem or MIDI file that got no clip, with the reason
};

// The song's set from `document`, a parsed template. Stems whose files exist want the audio track
// named after their kind; MIDI files go to MIDI tracks (midi_assignment.hpp). An "FX" track stands
// in for a wanted "Other", and "MIDI FX" for a wanted "MIDI (Song)", when the template lacks them;
// other wanted audio tracks are cloned; managed tracks nobody wants are removed.
//
// When the set has an audio track holding an audio clip and, for a song with MIDI parts, a MIDI
// track holding a MIDI clip, each wanted track's own first clip is the prototype and the new clip
// replaces the track's clips (reference-clip mode). Otherwise the first clip of each kind anywhere in the set
// (for audio, a built-in clip when there is none) is copied onto the end of each wanted track (scaffold
// mode). The full-mix track starts switched off, as the stems already play the song. Finally `NextPointeeId`
// is raised above every identifier in use.
//
// Throws on a stem header or MIDI file that cannot be read, on a scaffold without a MIDI clip for
// the song's MIDI parts ("Missing clip prototype at .//MidiClip") and on identifiers beyond 64 bits.
LiveSetBuild build_live_set(pugi::xml_document& document, const LiveSetInputs& inputs,
                            const ClipFiles& files);

} // namespace ferrow::als
