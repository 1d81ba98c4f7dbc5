#include "analysis/bpm_detection.hpp"

#include "analysis/beat_grid_repair.hpp"
#include "analysis/downbeat_first_hit.hpp"
#include "analysis/downbeat_sources.hpp"
#include "analysis/meter.hpp"
#include "analysis/rhythm_envelopes.hpp"
#include "analysis/song_pass.hpp"
#include "analysis/tempo_level.hpp"
#include "models/time_signature.hpp"

#include "dsp/audio_io.hpp"
#include "dsp/beat_grid.hpp"
#include "dsp/beat_track.hpp"
#include "dsp/filters.hpp"
#include "dsp/mel.hpp"
#include "dsp/onset.hpp"
#include "dsp/stft.hpp"
#include "dsp/tempo.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace ferrow::bpm_detection
{
namespace
{
double frames_to_seconds(std::size_t frame, int sample_rate)
{
    return static_cast<double>(frame * hop_length) / static_cast<double>(sample_rate);
}

std::vector<double> frames_to_times(std::span<const std::size_t> frames, int sample_rate)
{
    std::vector<double> times;
    times.reserve(frames.size());
    for (const std::size_t frame : frames)
    {
        times.push_back(frames_to_seconds(frame, sample_rate));
    }
    return times;
}

double frame_rate(int sample_rate)
{
    return static_cast<double>(sample_rate) / static_cast<double>(hop_length);
}

static_assert(analysis_frames.hop == hop_length, "one analysis frame per onset frame");

std::size_t kick_phase(std::span<const float> kick, std::span<const std::size_t> beat_frames)
{
    std::array<double, beats_per_bar> votes{};
    for (std::size_t i = 0; i < beat_frames.size(); ++i)
    {
        if (beat_frames[i] < kick.size())
        {
            votes[i % beats_per_bar] += static_cast<double>(kick[beat_frames[i]]);
        }
    }
    return static_cast<std::size_t>(std::max_element(votes.begin(), votes.end()) - votes.begin());
}

// The value of an envelope at each beat; beats beyond it read 0.
std::vector<double> at_beats(std::span<const float> values, std::span<const std::size_t> beat_frames)
{
    std::vector<double> picked;
    picked.reserve(beat_frames.size());
    for (const std::size_t frame : beat_frames)
    {
        picked.push_back(frame < values.size() ? static_cast<double>(values[frame]) : 0.0);
    }
    return picked;
}

// What the rhythm source says about each beat: the kick vote, the phase of the first beat with a
// full kick, and the low-band power that the bar length is read from. Power rather than onset
// strength finds that kick: a pickup snare rising out of silence looks as strong as a kick on a
// decibel scale.
struct SourceEvidence
{
    downbeat::BeatSeries kick;
    downbeat::BeatSeries first_hit;
    std::vector<double> kick_power;
};

SourceEvidence source_evidence(const Envelopes& envelopes, std::span<const std::size_t> beat_frames)
{
    SourceEvidence evidence{
        {"kick", at_beats(envelopes.kicks, beat_frames), downbeat::kick_weight},
        {"first_hit", std::vector<double>(beat_frames.size(), 0.0), downbeat::first_hit_weight},
        at_beats(envelopes.kick_energy, beat_frames)};
    if (const auto beat = downbeat::first_strong_beat(evidence.kick_power))
    {
        evidence.first_hit.per_beat[*beat] = 1.0;
    }
    return evidence;
}

std::vector<downbeat::Cue> source_cues(const SourceEvidence& evidence, std::size_t beats_per_bar)
{
    return {downbeat::cue_of(evidence.kick, beats_per_bar),
            downbeat::cue_of(evidence.first_hit, beats_per_bar)};
}

const models::DiscoveredFile* first_stem_of(const models::ProjectInventory& inventory, models::StemType type)
{
    const auto found =
        std::find_if(inventory.stems.begin(), inventory.stems.end(),
                     [type](const models::DiscoveredFile& stem) { return stem.stem_type == type; });
    return found == inventory.stems.end() ? nullptr : &*found;
}

// The beats a musician feels, and whether each is a dotted quarter of three eighths (the beat of
// 6/8 and 12/8) rather than a quarter note.
struct FeltBeats
{
    dsp::BeatGrid grid;
    bool compound = false;
};

// A duple grid at the level the audio names: half tempo when every other beat is weak (the eighths
// of a slow song), double tempo when the kicks fall between the beats (a fast song locked onto its
// backbeat at half tempo). Then the triple feel: beats divided in three are the dotted quarters of
// a compound meter, and a grid whose beats blur with their midpoints moves to two thirds of its
// tempo (6/8 read in quarter notes), or above 180 BPM to a third of it (6/8 read in eighths), when
// the beats there are the clearer ones.
FeltBeats audio_felt_beats(dsp::BeatGrid grid, const Envelopes& envelopes, double rate)
{
    constexpr double backbeat_lock_ratio = 2.0;
    if (audio_level(envelopes.onsets, envelopes.kick_energy, grid.beats, grid.bpm) != 1.0)
    {
        grid = dsp::track_at_tempo(envelopes.onsets, grid.bpm / 2.0, rate);
    }
    else if (grid.beats.size() >= 2 * beats_per_bar &&
             offbeat_kick_ratio(envelopes.kick_energy, grid.beats) > backbeat_lock_ratio)
    {
        grid.bpm *= 2.0;
        grid.beats = dsp::track_beats(envelopes.onsets, grid.bpm, rate);
    }
    if (divided_in_three(envelopes.onsets, grid.beats))
    {
        return {std::move(grid), true};
    }
    if (beats_blur_with_their_midpoints(envelopes.onsets, grid.beats))
    {
        // Above the tapped range the tracker may have counted the eighths of 6/8: a third of the
        // tempo is a candidate as well.
        std::vector<dsp::BeatGrid> slower{dsp::track_at_tempo(envelopes.onsets, grid.bpm * 2.0 / 3.0, rate)};
        if (grid.bpm > fastest_tapped_bpm)
        {
            slower.push_back(dsp::track_at_tempo(envelopes.onsets, grid.bpm / 3.0, rate));
        }
        std::vector<std::span<const std::size_t>> candidates;
        for (const auto& candidate : slower)
        {
            candidates.emplace_back(candidate.beats);
        }
        if (const auto chosen = clearest_compound_beat(envelopes.onsets, grid.beats, candidates))
        {
            return {std::move(slower[*chosen]), true};
        }
    }
    return {std::move(grid), false};
}

// The tracked grid at the level a musician would tap, extended back to the first sound and without
// beats the music does not hold at its ends. The composer's tempo, when it agrees with the audio at
// some level, names the level and whether the beat is compound; otherwise the audio does.
FeltBeats beat_grid(const Envelopes& envelopes, int sample_rate, std::optional<double> sound_start,
                    std::optional<downbeat::ComposerTempo> composer)
{
    const double rate = frame_rate(sample_rate);
    auto grid = dsp::track_tempo_and_beats(envelopes.onsets, rate);
    if (grid.bpm <= 0.0)
    {
        return {std::move(grid), false};
    }
    const auto level =
        composer ? composer_beat_level(grid.bpm, composer->bpm, composer->compound) : std::nullopt;
    FeltBeats felt =
        !level ? audio_felt_beats(std::move(grid), envelopes, rate)
        : *level == 1.0
            ? FeltBeats{std::move(grid), composer->compound}
            : FeltBeats{dsp::track_at_tempo(envelopes.onsets, grid.bpm * *level, rate), composer->compound};
    auto& beats = felt.grid.beats;
    const double period = 60.0 * rate / felt.grid.bpm;
    if (sound_start)
    {
        beats = extend_to_sound_start(beats, period, *sound_start * rate);
    }
    beats = drop_invented_edge_beats(std::move(beats), period, envelopes.onsets);
    return felt;
}

// The analysis with the sound start kept apart from the leading silence it becomes, so that a
// silent file stays distinguishable from one that starts at once, and with the onset envelope that
// the MIDI files are checked against. Until count_quarter_notes, its beats and tempo are the felt
// beats', dotted quarters when `compound_beats`.
struct DecodedAnalysis
{
    RhythmAnalysis analysis;
    std::vector<float> onsets;
    SourceEvidence source;
    bool compound_beats = false;
};

// Beat 1 among the felt beats of a bar of `meter`, from every cue at hand.
void choose_downbeat(RhythmAnalysis& analysis, std::vector<downbeat::Cue> cues, const models::Meter& meter)
{
    analysis.downbeat = downbeat::combine(std::move(cues));
    analysis.result.downbeat_time = analysis.result.beat_times[analysis.downbeat->phase];
    analysis.result.time_signature = models::time_signature_text(meter);
}

// The records count quarter notes: a compound meter's dotted-quarter beats become the quarters that
// fill its bars from beat 1, the tempo 1.5 times theirs.
void count_quarter_notes(models::BPMResult& result)
{
    const auto beat_one = std::find(result.beat_times.begin(), result.beat_times.end(), result.downbeat_time);
    if (!models::meter_of(result.time_signature).compound || beat_one == result.beat_times.end())
    {
        return;
    }
    const auto anchor = static_cast<std::size_t>(beat_one - result.beat_times.begin());
    result.beat_times = quarter_notes_of_dotted(result.beat_times, anchor);
    result.bpm = std::clamp(1.5 * result.bpm, min_bpm, max_bpm);
}

// The tempo of quarter notes, which MIDI files count, from the felt beats' tempo.
double quarter_note_bpm(const DecodedAnalysis& decoded)
{
    return (decoded.compound_beats ? 1.5 : 1.0) * decoded.analysis.result.bpm;
}

DecodedAnalysis analyze_decoded(const SourceSignal& signal, bool detect_downbeat,
                                std::optional<downbeat::ComposerTempo> composer = std::nullopt)
{
    DecodedAnalysis decoded;
    RhythmAnalysis& analysis = decoded.analysis;
    const int sample_rate = signal.sample_rate;
    const Envelopes& envelopes = signal.envelopes;
    analysis.sound_start = signal.sound_start;
    const auto onsets =
        dsp::detect_onsets(envelopes.onsets, dsp::default_onset_picking(sample_rate, hop_length),
                           /*backtrack=*/true);
    // One onset has no tempo. Its rise sits on the envelope's first frame when the sound starts at
    // once (a constant offset, a file shorter than a frame), and the tempogram's ramps at the edges
    // would stretch that single value into a periodicity that is not there.
    const auto felt =
        onsets.size() < 2 ? FeltBeats{} : beat_grid(envelopes, sample_rate, analysis.sound_start, composer);
    const auto& grid = felt.grid;
    decoded.compound_beats = felt.compound;

    auto& result = analysis.result;
    result.beat_times = frames_to_times(grid.beats, sample_rate);
    result.onset_times = frames_to_times(onsets, sample_rate);
    result.leading_silence = analysis.sound_start.value_or(0.0);
    result.confidence = compute_confidence(envelopes.onsets, sample_rate, grid.bpm);
    if (!result.beat_times.empty())
    {
        result.downbeat_time = result.beat_times.front();
    }
    decoded.source = source_evidence(envelopes, grid.beats);
    if (detect_downbeat && grid.beats.size() >= beats_per_bar)
    {
        const std::vector<std::vector<double>> accents{decoded.source.kick_power};
        const auto bar = meter::felt_meter(meter::beats_per_bar_of_accents(accents), felt.compound);
        choose_downbeat(analysis, source_cues(decoded.source, bar.beats), bar);
    }
    else if (felt.compound)
    {
        // Without bar accents the first beat starts a bar of the shorter compound meter.
        result.time_signature = models::time_signature_text(meter::felt_meter(2, true));
    }
    result.bpm = std::clamp(grid.bpm, min_bpm, max_bpm);
    decoded.onsets = envelopes.onsets;
    return decoded;
}

// The meter of a whole export: the trusted MIDI files' time signature, else the accents of the
// kick and of the pitch changes over the felt beats.
models::Meter export_meter(const DecodedAnalysis& decoded, const downbeat::InventoryEvidence& found)
{
    if (const auto written = meter::meter_of_midi(found.midi, decoded.analysis.result.bpm))
    {
        return *written;
    }
    const SourceEvidence& source = decoded.source;
    std::vector<std::vector<double>> accents{source.kick_power};
    for (const auto& series : found.pitch)
    {
        accents.push_back(series.per_beat);
    }
    return meter::felt_meter(meter::beats_per_bar_of_accents(accents), decoded.compound_beats);
}
// The rhythm source as the song pass read it, or its reading error.
const SourceSignal& already_read_source(const SongPass& pass)
{
    const auto file =
        std::find_if(pass.files.begin(), pass.files.end(),
                     [&](const ReadFile& read) { return read.path == pass.rhythm_source_path; });
    if (file != pass.files.end() && file->failure)
    {
        std::rethrow_exception(file->failure);
    }
    return *pass.rhythm_source;
}

const downbeat::PitchSignal* full_mix_pitch(const SourceSignal& signal, const SongPass* pass)
{
    if (signal.pitch)
    {
        return &*signal.pitch;
    }
    return pass && pass->full_mix ? &*pass->full_mix : nullptr;
}
} // namespace

std::optional<models::DiscoveredFile> select_rhythm_source(const models::ProjectInventory& inventory)
{
    for (const auto type : {models::StemType::DRUMS, models::StemType::PERCUSSION})
    {
        if (const auto* stem = first_stem_of(inventory, type))
        {
            return *stem;
        }
    }
    if (inventory.full_mix)
    {
        return inventory.full_mix;
    }
    if (!inventory.stems.empty())
    {
        return inventory.stems.front();
    }
    return std::nullopt;
}

double compute_confidence(std::span<const float> envelope, int sample_rate, double bpm)
{
    constexpr std::size_t lags = 384;
    std::size_t closest = 0;
    double distance = std::numeric_limits<double>::infinity();
    for (std::size_t lag = 1; lag < lags; ++lag)
    {
        const double gap = std::abs(dsp::lag_to_bpm(static_cast<double>(lag), frame_rate(sample_rate)) - bpm);
        if (gap < distance)
        {
            distance = gap;
            closest = lag;
        }
    }
    // Reported at float precision, as the tempogram holds it.
    const auto strength = static_cast<float>(dsp::tempogram_lag_strength(envelope, lags, closest));
    return std::clamp(static_cast<double>(strength), 0.0, 1.0);
}

std::size_t detect_downbeat_phase(std::span<const float> samples, int sample_rate,
                                  std::span<const std::size_t> beat_frames)
{
    if (beat_frames.size() < beats_per_bar)
    {
        return 0;
    }
    return kick_phase(read_source_signal(samples, sample_rate).envelopes.kicks, beat_frames);
}

models::BPMResult analyze_samples(std::span<const float> samples, int sample_rate, bool detect_downbeat)
{
    auto result = analyze_decoded(read_source_signal(samples, sample_rate), detect_downbeat).analysis.result;
    count_quarter_notes(result);
    return result;
}

models::BPMResult analyze_bpm(const std::filesystem::path& audio, bool detect_downbeat)
{
    const auto decoded = dsp::decode_mono(audio);
    return analyze_samples(decoded.samples, decoded.sample_rate, detect_downbeat);
}

RhythmAnalysis analyze_rhythm(const models::ProjectInventory& inventory, bool detect_downbeat)
{
    const auto source = select_rhythm_source(inventory);
    if (!source)
    {
        throw std::runtime_error("No audio files available for BPM analysis");
    }
    return analyze_rhythm_of(*source, inventory, detect_downbeat);
}

RhythmAnalysis analyze_rhythm_of(const models::DiscoveredFile& source,
                                 const models::ProjectInventory& inventory, bool detect_downbeat,
                                 const SongPass* pass)
{
    // Streamed: the source is never held whole, only its envelopes (and those of a pass not copied).
    const bool source_is_mix = inventory.full_mix && inventory.full_mix->path == source.path;
    std::optional<SourceSignal> streamed;
    const SourceSignal& signal = pass && pass->rhythm_source_path == source.path
                                     ? already_read_source(*pass)
                                     : streamed.emplace(stream_source_signal(source.path, source_is_mix));
    const int sample_rate = signal.sample_rate;
    auto decoded = analyze_decoded(signal, detect_downbeat, downbeat::composer_tempo(inventory));
    auto& analysis = decoded.analysis;
    analysis.source = source.path;
    if (analysis.downbeat)
    {
        const auto& beats = analysis.result.beat_times;
        const downbeat::RhythmEvidence rhythm{beats,
                                              quarter_note_bpm(decoded),
                                              decoded.onsets,
                                              frame_rate(sample_rate),
                                              analysis.result.leading_silence,
                                              full_mix_pitch(signal, pass)};
        const auto found = downbeat::inventory_evidence(inventory, rhythm);
        const auto bar = export_meter(decoded, found);
        auto cues = source_cues(decoded.source, bar.beats);
        for (const auto& series : found.pitch)
        {
            cues.push_back(downbeat::cue_of(series, bar.beats));
        }
        if (auto midi = downbeat::midi_cue(found, beats, bar.beats))
        {
            cues.push_back(std::move(*midi));
        }
        choose_downbeat(analysis, std::move(cues), bar);
        analysis.midi_check = found.midi_check;
    }
    count_quarter_notes(analysis.result);
    return std::move(analysis);
}

models::BPMResult analyze_bpm_from_inventory(const models::ProjectInventory& inventory, bool detect_downbeat)
{
    return analyze_rhythm(inventory, detect_downbeat).result;
}

} // namespace ferrow::bpm_detection
