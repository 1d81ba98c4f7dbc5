// The names a Live Set template uses for the song's tracks, and which MIDI track suits which stem.
#pragma once

#include "models/model_enums.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ferrow::als
{

// The audio track named after each stem kind ("Drums", "Backing Vocals", "Full Mix", …); these 19
// names are the managed audio track names.
std::string_view track_name(models::StemType type);

// Live's colour index for clips of that stem kind (0..69).
std::int64_t track_colour(models::StemType type);

// Every managed audio track name, in stem-kind order.
const std::array<std::string_view, 19>& managed_audio_track_names();

// The managed MIDI track names in their fixed order of preference.
inline constexpr std::array<std::string_view, 5> managed_midi_track_names = {
    "MIDI Drums", "MIDI Bass", "MIDI Synth", "MIDI FX", "MIDI (Song)"};

bool is_managed_audio_track_name(std::string_view name);
bool is_managed_midi_track_name(std::string_view name);

// The MIDI track a part of this kind goes to first; empty for the vocal kinds, which take the
// first free MIDI track.
std::string_view preferred_midi_track(models::StemType type);

// The name of a MIDI clip: "MIDI (Song)" for OTHER and FULL_MIX, else "MIDI " and the kind in
// words with capitals ("MIDI Drums", "MIDI Backing Vocals").
std::string midi_clip_name(models::StemType type);

// "Ableton 11 Template.als" for version 11, "Ableton 12 Template.als" for every other version.
std::string default_template_name(std::int64_t ableton_version);

} // namespace ferrow::als
