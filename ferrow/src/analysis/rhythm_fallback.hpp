// The song's tempo from the rhythm sources that work. One damaged stem must not cost the song its
// tempo: when the preferred source cannot be decoded or carries no onsets (silence, a constant
// offset, samples that were all infinite or NaN), the next source is analysed instead, and each
// source passed over is named in a warning. A source without onsets never gives a tempo.
#pragma once

#include "analysis/bpm_detection.hpp"
#include "models/models.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::bpm_detection
{

// The inventory's audio files in the order they are tried: the rhythm source (select_rhythm_source),
// then the full mix, then the other stems in inventory order; each file once.
std::vector<models::DiscoveredFile> rhythm_sources(const models::ProjectInventory& inventory);

struct FallbackRhythm
{
    // The analysis of the first source with onsets; none when no source has them.
    std::optional<RhythmAnalysis> analysis;
    // "Cannot read the tempo from {file name}: {reason}", one per source passed over.
    std::vector<std::string> warnings;
};

// Throws std::runtime_error "No audio files available for BPM analysis" without audio.
// What `pass` already read of the song is used instead of decoding it again (analyze_rhythm_of).
FallbackRhythm analyze_rhythm_from_working_source(const models::ProjectInventory& inventory,
                                                  bool detect_downbeat = true,
                                                  const SongPass* pass = nullptr);

// analyze_rhythm_from_working_source with its warnings handed to `warn`; throws std::runtime_error
// "no audio file has onsets to read a tempo from" when no source has a tempo.
RhythmAnalysis analyze_working_rhythm(const models::ProjectInventory& inventory, bool detect_downbeat,
                                      const std::function<void(std::string)>& warn,
                                      const SongPass* pass = nullptr);

} // namespace ferrow::bpm_detection
