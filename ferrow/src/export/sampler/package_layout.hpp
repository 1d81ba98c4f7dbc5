// How clips become files and pads: identifiers, file names, the banks of 64 pads with their notes,
// colours and playback modes, and the default controller mappings. Pure rules, no files.
#pragma once

#include "export/sampler/detected_clip.hpp"
#include "models/sampler_records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ferrow::sampler
{

inline constexpr int pads_per_bank = 64;
inline constexpr int base_note = 36;

// "clip_" and the first 12 hexadecimal digits of the SHA-1 of "{stem path}:{start:.6f}:{end:.6f}:{kind}".
std::string clip_id(const DetectedClip& clip);

// Lower-case letters and digits, every other run of characters one "_", none at the ends; "clip"
// when nothing is left. "Chorus Drum 8-Beat Loop" → "chorus_drum_8_beat_loop".
std::string slug(std::string_view text);

// "{position + 1:03}_{slug of the role}.wav".
std::string clip_file_name(std::size_t position, std::string_view role);

// "#ff735d" for drums, …; "#a7a9ad" for a stem type without a colour of its own.
std::string_view stem_colour(models::StemType stem_type);

// The best `limit` clips: by section priority, stem priority, loops first, confidence descending,
// start beat ascending.
std::vector<models::SamplerClip> best_clips(std::vector<models::SamplerClip> clips, std::size_t limit);

// Equal clip names numbered in clip order ("Verse Drum 4-Beat Loop 1", "… 2"), so no two pads of a
// bank read alike; unique names stay as they are.
void number_equal_names(std::vector<models::SamplerClip>& clips);

// Always 64 pads; pad i holds clips[i] when there is one.
std::vector<models::SamplerPadAssignment> assign_pads(const std::vector<models::SamplerClip>& clips);

// Bank 0 holds the best clips of all; only with more clips than pads follow a bank per section label
// (by section priority, then name; not "full_song" or "one_shots") and a last "One-Shots" bank.
std::vector<models::SamplerBank> build_banks(const std::vector<models::SamplerClip>& clips);

// Generic 8x8, Push user port and Launchpad X programmer mode, in that order.
std::vector<models::SamplerControllerMapping> default_controller_mappings();

} // namespace ferrow::sampler
