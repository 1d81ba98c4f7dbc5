// The fixed names and orders of the sampler export: stem labels and priorities, section priorities,
// the display form of section labels and the role name of a clip.
#pragma once

#include "models/model_enums.hpp"

#include <string>
#include <string_view>

namespace ferrow::sampler
{

// "Drum", "Bass", "Perc", …; "Song" for the full mix; "Clip" for organ and other.
std::string_view stem_label(models::StemType stem_type);

// Lower first: drums 0, bass 1, percussion 2, … sample 12, full mix 99, anything else 98.
int stem_priority(models::StemType stem_type);

// Lower first: intro 0, verse 1, pre-chorus 2, chorus and drop 3, bridge 4, breakdown 5, outro 6,
// full_song 99, any other label 50.
int section_priority(std::string_view section_label);

// "pre_chorus" → "Pre Chorus", "one_shot" → "One Shot", "" → "Full Song".
std::string display_section(std::string_view section_label);

// "{Stem} One-Shot {nn}", "{Section} {Stem} Fill", "{Section} {Stem} Transition", or
// "{Section} {Stem} {beats}-Beat Loop" with the beats as "8" or "2.5".
std::string role_name(std::string_view section_label, models::StemType stem_type,
                      models::SamplerClipKind kind, double length_beats, int index);

} // namespace ferrow::sampler
