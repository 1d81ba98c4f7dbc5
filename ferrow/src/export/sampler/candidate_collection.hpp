// The clip candidates of a whole song: the section list the export works from, and the candidates of
// every processed stem, de-duplicated and thinned to what four banks of pads can show.
#pragma once

#include "export/sampler/detected_clip.hpp"
#include "models/config.hpp"
#include "models/feature_results.hpp"
#include "models/models.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace ferrow::sampler
{

constexpr std::size_t max_song_candidates = 256; // four banks of 64 pads

// The sections of "sections.json" in the reports folder when its "sections" list holds at least one
// valid section (any error reading it is ignored). Otherwise one "full_song" section from 0 to the
// song's duration (the length of the first readable stem, stems before generated stems; 180 s when
// there is none or it is not positive), bars 1 to max(1, ceil(duration / bar)) with bars of the
// manifest's time signature, confidence 0.2.
// A tempo that is not positive counts as 120 BPM.
std::vector<models::Section> load_sections(const config::TavrinPrepConfig& config,
                                           const models::ProcessingManifest& manifest, double tempo_bpm);

struct CandidateCollection
{
    std::vector<DetectedClip> clips;
    std::vector<std::string> warnings;
};

// The stem as the export reads it: a relative path lies inside the song folder (config.source_dir).
std::filesystem::path stem_location(const config::TavrinPrepConfig& config,
                                    const std::filesystem::path& path);

// Candidates of the manifest's stems, then its generated stems, several stems at once as far as
// their length leaves room (a transient progress line on a terminal). The full mix is skipped whenever there
// is another stem. Problems become warnings and the other stems go on: "No processed stems available for
// sampler export", "Missing processed stem: {path}", "Clip detection failed for {file name}: {error}". The
// candidates of all stems are de-duplicated together and thinned to max_song_candidates, in the candidate
// order.
CandidateCollection collect_candidates(const models::ProcessingManifest& manifest,
                                       const config::TavrinPrepConfig& config,
                                       const std::vector<models::Section>& sections, double tempo_bpm);

} // namespace ferrow::sampler
