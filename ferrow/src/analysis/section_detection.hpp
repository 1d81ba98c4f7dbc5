// Arrangement sections of a song (intro, verse, chorus, bridge, outro) on its bar lines, from
// which stems play, what the MIDI parts play and how the mix sounds, named by what repeats.
#pragma once

#include "midi/midi_file.hpp"
#include "models/config.hpp"
#include "models/models.hpp"

#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ferrow::sections
{

inline constexpr int analysis_rate = 22050;

// A song as the detection hears it: mono signals at 22050 Hz starting at the song's time 0, and
// MIDI parts whose note times are the song's seconds. Stems and MIDI are optional.
struct SongSignals
{
    std::vector<float> mix;
    std::vector<std::vector<float>> stems;
    std::vector<midi::Instrument> midi_parts;
};

// Sections of a song on its bar lines (`bar_times`: beat 1 of every bar, in the song's seconds).
// Every bar is described by the mix (MFCC and chroma means, loudness), the stems (which play, how
// loud) and the MIDI (pitch classes, note density, drum pattern); the split of the bars into
// sections is the one whose sections sound most alike inside (section_starts), each lasting whole
// bars, at least 4 (2 for the first and last). Sections are then grouped by what repeats and named
// (label_sections). Sections run contiguously from 0 to the mix's duration: the first takes in
// what comes before the first bar line, the last what follows the last bar. Bars count from 1;
// a section's end bar is the next section's start bar (the last: one past the song's last bar).
// Times are rounded to 3 decimals, confidences to 2. A song of fewer than 4 bars is one section.
// Throws std::invalid_argument for an empty mix.
models::SectionDetectionResult detect_sections_in(const SongSignals& song, std::span<const double> bar_times);

// Where a song's files are: the audio that stands for the whole song (the full mix, else a stem),
// its stems and its MIDI files, all in the song's own time.
struct SongSources
{
    std::filesystem::path mix;
    std::vector<std::filesystem::path> stems;
    std::vector<std::filesystem::path> midi_files;
};

// The sources of a song export: `main_audio` for the whole song, every stem and MIDI file found.
SongSources song_sources(const std::filesystem::path& main_audio, const models::ProjectInventory& inventory);

// The song's bar lines in source seconds where no processed stems list them: the steady grid
// (bar_grid::steady_bar_times) through beat 1 over the longest audio file of the export, in bars of
// the time signature's beats (models/time_signature.hpp).
std::vector<double> steady_source_bar_times(const models::ProjectInventory& inventory, double bpm,
                                            double downbeat_time, const std::string& time_signature);

// The files of a song decoded for detect_sections_in. A stem or MIDI file that cannot be read is
// left out with a note in `skipped` ("{file}: {error}"); the stand-in for the whole song is
// required (std::runtime_error when it cannot be read).
SongSignals load_song_signals(const SongSources& sources, std::vector<std::string>& skipped);

// detect_sections_in on the decoded files (the same result as on load_song_signals), each streamed
// through what is read from it, so that of the mix only one chunk of bars is held at a time and
// of a stem only its loudness per bar.
models::SectionDetectionResult detect_sections(const SongSources& sources, std::span<const double> bar_times,
                                               std::vector<std::string>& skipped);

// The detection as the feature "detect_sections" (mode "report"): report "sections.json" (not in a
// dry run), recommendation "{count} sections detected", followed by ": " and the labels joined by
// ", " when there are sections. A stem or MIDI file left out becomes the warning "detect-sections
// left out {file}: {error}"; an error becomes the warning "detect-sections failed: {error}" with an
// empty result; only a fault of the output location (files::OutputLocationError) is thrown.
std::pair<models::SectionDetectionResult, models::FeatureInvocation>
run_detect_sections(const SongSources& sources, std::span<const double> bar_times,
                    const config::TavrinPrepConfig& config);

} // namespace ferrow::sections
