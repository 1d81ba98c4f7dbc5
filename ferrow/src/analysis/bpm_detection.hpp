// Tempo, beats, beat 1 and leading silence of a song, read from its rhythm source.
#pragma once

#include "analysis/downbeat_cues.hpp"
#include "analysis/downbeat_sources.hpp"
#include "analysis/sound_start.hpp"
#include "models/models.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::bpm_detection
{

inline constexpr std::size_t hop_length = 512;
inline constexpr int beats_per_bar = 4;
inline constexpr double min_bpm = 20.0;
inline constexpr double max_bpm = 999.0;

// The file the tempo is read from: the first drums stem, else the first percussion stem, else the
// full mix, else the first stem; none without audio.
std::optional<models::DiscoveredFile> select_rhythm_source(const models::ProjectInventory& inventory);

// How strongly the onset envelope repeats at `bpm`: the averaged autocorrelation tempogram (384 lags),
// scaled to its largest value, at the lag whose tempo is closest to `bpm`; 0..1, 0 without energy.
double compute_confidence(std::span<const float> envelope, int sample_rate, double bpm);

// Which of the four beat positions of a bar is beat 1: the one whose beats (index p, p + 4, ...)
// collect the most kick energy, read from the onset envelope of 32 mel bands below 200 Hz of the
// signal filtered by out[n] = in[n] + 0.97 in[n − 1]. Ties go to the lowest position; fewer than
// 4 beats give 0. Beat frames beyond the envelope are left out.
std::size_t detect_downbeat_phase(std::span<const float> samples, int sample_rate,
                                  std::span<const std::size_t> beat_frames);

// Tempo analysis of a decoded signal (one channel), times in seconds of the signal:
// - the tempo of the onset envelope, refined below one analysis frame (dsp::track_tempo_and_beats);
// - beats tracked at that tempo, then at the level a musician taps (see tempo_level.hpp): the
//   composer's MIDI tempo when analyze_rhythm finds one that agrees at half, the same or double
//   tempo; else half tempo when the grid counts eighths, or double tempo when the kicks fall
//   between the beats (a fast song locked onto its backbeat at half tempo); extended back over
//   beats dropped at the start of the sound, and without edge beats the music does not hold (see
//   beat_grid_repair.hpp);
// - then the triple feel (see tempo_level.hpp): beats divided in three are the dotted quarters of
//   a compound meter, and a grid of quarters over them moves to two thirds of its tempo;
// - onsets with backtracking, the leading silence, the confidence, the meter from the low-band
//   accents (see meter.hpp), and beat 1 among its phases from the cues this signal carries (see
//   downbeat_cues.hpp): the kick vote and the first beat with a full kick (the first beat without
//   downbeat detection, and then the meter stays "4/4", or "6/8" for dotted-quarter beats);
// - in a compound meter ("6/8", "12/8") the tempo and the beats count quarter notes, as every
//   record of the song does: 1.5 times the felt beat's tempo, the quarters of each bar from beat 1.
// The analysis frames hear silence before the signal, so a hit at 0 s is an onset. The tempo is
// clamped into 20..999 BPM; a signal without rhythmic energy (silence, a single click, a constant
// offset: fewer than two onsets) reads 0 BPM, clamped to 20, with no beats and the downbeat at 0.0.
models::BPMResult analyze_samples(std::span<const float> samples, int sample_rate,
                                  bool detect_downbeat = true);

// analyze_samples on a file decoded at its own rate; decoding errors propagate.
models::BPMResult analyze_bpm(const std::filesystem::path& audio, bool detect_downbeat = true);

// The analysis of an inventory's rhythm source, with what the trim-offset choice needs to avoid
// decoding that file a second time.
struct RhythmAnalysis
{
    models::BPMResult result;
    std::filesystem::path source;
    std::optional<double> sound_start; // of the source, as detect_sound_start
    // How beat 1 was chosen; none without downbeat detection or with fewer than 4 beats. Its phases
    // count felt beats, dotted quarters in a compound meter.
    std::optional<downbeat::Estimate> downbeat;
    downbeat::MidiCheck midi_check;
};

// Throws std::runtime_error "No audio files available for BPM analysis" without audio. The MIDI
// files' tempo names the metrical level (the felt dotted quarter when their time signature is 6/8
// or 12/8); the meter is the trusted MIDI files' time signature, else
// read from the kick and the pitch changes of the full mix or bass stem; beat 1 also weighs the cues
// the rest of the inventory carries (downbeat_sources.hpp).
RhythmAnalysis analyze_rhythm(const models::ProjectInventory& inventory, bool detect_downbeat = true);

struct SongPass;

// analyze_rhythm with `source` (one of the inventory's audio files) as the rhythm source; decoding
// errors propagate. What `pass` already read of the song (the source's envelopes, the full mix's
// pitch signal, a reading error) is used instead of decoding those files again.
RhythmAnalysis analyze_rhythm_of(const models::DiscoveredFile& source,
                                 const models::ProjectInventory& inventory, bool detect_downbeat = true,
                                 const SongPass* pass = nullptr);

models::BPMResult analyze_bpm_from_inventory(const models::ProjectInventory& inventory,
                                             bool detect_downbeat = true);

} // namespace ferrow::bpm_detection
