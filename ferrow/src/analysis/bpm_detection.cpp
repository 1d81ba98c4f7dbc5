#include "analysis/bpm_detection.hpp"

#include "analysis/beat_grid_repair.hpp"
#include "analysis/downbeat_first_hit.hpp"
#include "analysis/downbeat_sources.hpp"
#include "analysis/meter.hpp"
#include "analysis/tempo_level.hpp"

#include "dsp/audio_io.hpp"
#include "dsp/beat_grid.hpp"
#include "dsp/beat_track.hpp"
#include "dsp/filters.hpp"
#include "dsp/mel.hpp"
#include "dsp/onset.hpp"
#include "dsp/rms.hpp"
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

// A file starts after silence, but centred frames with mirrored edges hear its first sound before
// it starts, so a hit at 0 s would raise no onset and the first beat of a song that starts at once
// would be lost. The analysis frames therefore see silence before the file, over a lead-in of one
// FFT window.
constexpr dsp::StftConfig analysis_frames{.n_fft = 2048, .hop = hop_length, .lead_in = 4};

// What the tempo analysis reads from the signal, one value per analysis frame: the onset envelope
// of the full spectrum (128 mel bands), and where the kick drum hits: the onset envelope and the
// summed power of 32 mel bands below 200 Hz after the filter out[n] = in[n] + 0.97 in[n − 1],
// which favours low frequencies.
struct Envelopes
{
    std::vector<float> onsets;
    std::vector<float> kicks;
    std::vector<float> kick_energy;
};

// One STFT serves both spectra: the kick bands apply the filter as its gain on each frame's power.
Envelopes analysis_envelopes(std::span<const float> samples, int sample_rate)
{
    const dsp::MelConfig full{.n_mels = 128, .fmin = 0.0, .fmax = {}, .stft = analysis_frames};
    const dsp::MelConfig low{.n_mels = 32, .fmin = 0.0, .fmax = 200.0, .stft = analysis_frames};
    const auto full_bands = dsp::mel_filter_bank(sample_rate, full);
    auto kick_bands = dsp::mel_filter_bank(sample_rate, low);
    const auto gain = dsp::pre_emphasis_gain(-0.97f, analysis_frames.n_fft);
    for (auto& band : kick_bands)
    {
        for (std::size_t j = 0; j < band.weights.size(); ++j)
        {
            band.weights[j] *= gain[band.first_bin + j];
        }
    }

    const std::size_t frames = dsp::stft_frame_count(samples.size(), analysis_frames);
    dsp::FrameMatrix full_mel(frames, full_bands.size());
    dsp::FrameMatrix kick_mel(frames, kick_bands.size());
    dsp::for_each_power_spectrum(samples, analysis_frames,
                                 [&](std::size_t t, std::span<const float> power)
                                 {
                                     dsp::apply_filter_bank(full_bands, power, full_mel.frame(t));
                                     dsp::apply_filter_bank(kick_bands, power, kick_mel.frame(t));
                                 });

    Envelopes envelopes;
    for (std::size_t t = analysis_frames.lead_in; t < frames; ++t)
    {
        const auto bands = kick_mel.frame(t);
        envelopes.kick_energy.push_back(std::accumulate(bands.begin(), bands.end(), 0.0f));
    }
    envelopes.onsets = dsp::onset_strength_of_mel(std::move(full_mel), analysis_frames);
    envelopes.kicks = dsp::onset_strength_of_mel(std::move(kick_mel), analysis_frames);
    return envelopes;
}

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

// The tracked grid at the level a musician would tap, extended back to the first sound and without
// beats the music does not hold at its ends. The composer's tempo, when it agrees with the audio at
// some level, names the level; otherwise the grid moves to half tempo when every other beat is
// weak (the eighths of a slow song), and to double tempo when the kicks fall between the beats (a
// fast song locked onto its backbeat at half tempo).
dsp::BeatGrid beat_grid(const Envelopes& envelopes, int sample_rate, std::optional<double> sound_start,
                        std::optional<double> composer_bpm)
{
    constexpr double backbeat_lock_ratio = 2.0;
    const double rate = frame_rate(sample_rate);
    auto grid = dsp::track_tempo_and_beats(envelopes.onsets, rate);
    if (grid.bpm <= 0.0)
    {
        return grid;
    }
    const auto composer = composer_bpm ? composer_level(grid.bpm, *composer_bpm) : std::nullopt;
    if (composer)
    {
        if (*composer != 1.0)
        {
            grid = dsp::track_at_tempo(envelopes.onsets, grid.bpm * *composer, rate);
        }
    }
    else if (audio_level(envelopes.onsets, envelopes.kick_energy, grid.beats, grid.bpm) != 1.0)
    {
        grid = dsp::track_at_tempo(envelopes.onsets, grid.bpm / 2.0, rate);
    }
    else if (grid.beats.size() >= 2 * beats_per_bar &&
             offbeat_kick_ratio(envelopes.kick_energy, grid.beats) > backbeat_lock_ratio)
    {
        grid.bpm *= 2.0;
        grid.beats = dsp::track_beats(envelopes.onsets, grid.bpm, rate);
    }
    const double period = 60.0 * rate / grid.bpm;
    if (sound_start)
    {
        grid.beats = extend_to_sound_start(grid.beats, period, *sound_start * rate);
    }
    grid.beats = drop_invented_edge_beats(std::move(grid.beats), period, envelopes.onsets);
    return grid;
}

// The analysis with the sound start kept apart from the leading silence it becomes, so that a
// silent file stays distinguishable from one that starts at once, and with the onset envelope that
// the MIDI files are checked against.
struct DecodedAnalysis
{
    RhythmAnalysis analysis;
    std::vector<float> onsets;
    SourceEvidence source;
};

// Beat 1 among the phases of a bar of `beats_per_bar` beats, from every cue at hand.
void choose_downbeat(RhythmAnalysis& analysis, std::vector<downbeat::Cue> cues, std::size_t beats_per_bar)
{
    analysis.downbeat = downbeat::combine(std::move(cues));
    analysis.result.downbeat_time = analysis.result.beat_times[analysis.downbeat->phase];
    analysis.result.time_signature = models::time_signature_text(beats_per_bar);
}

DecodedAnalysis analyze_decoded(std::span<const float> samples, int sample_rate, bool detect_downbeat,
                                std::optional<double> composer_bpm = std::nullopt)
{
    DecodedAnalysis decoded;
    RhythmAnalysis& analysis = decoded.analysis;
    analysis.sound_start = detect_sound_start(samples, sample_rate);
    const auto envelopes = analysis_envelopes(samples, sample_rate);
    const auto onsets =
        dsp::detect_onsets(envelopes.onsets, dsp::default_onset_picking(sample_rate, hop_length),
                           /*backtrack=*/true);
    // One onset has no tempo. Its rise sits on the envelope's first frame when the sound starts at
    // once (a constant offset, a file shorter than a frame), and the tempogram's ramps at the edges
    // would stretch that single value into a periodicity that is not there.
    const auto grid = onsets.size() < 2
                          ? dsp::BeatGrid{}
                          : beat_grid(envelopes, sample_rate, analysis.sound_start, composer_bpm);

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
        const auto bar = meter::beats_per_bar_of_accents(accents);
        choose_downbeat(analysis, source_cues(decoded.source, bar), bar);
    }
    result.bpm = std::clamp(grid.bpm, min_bpm, max_bpm);
    decoded.onsets = envelopes.onsets;
    return decoded;
}

// The bar length of a whole export: the trusted MIDI files' time signature, else the accents of the
// kick and of the pitch changes.
std::size_t export_beats_per_bar(const SourceEvidence& source, const downbeat::InventoryEvidence& found,
                                 double bpm)
{
    if (const auto written = meter::beats_per_bar_of_midi(found.midi, bpm))
    {
        return *written;
    }
    std::vector<std::vector<double>> accents{source.kick_power};
    for (const auto& series : found.pitch)
    {
        accents.push_back(series.per_beat);
    }
    return meter::beats_per_bar_of_accents(accents);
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

std::optional<double> detect_sound_start(std::span<const float> samples, int sample_rate)
{
    const auto rms = dsp::frame_rms(samples, 2048, hop_length);
    if (rms.empty())
    {
        return std::nullopt;
    }
    const float peak = *std::max_element(rms.begin(), rms.end());
    if (peak <= 0.0f)
    {
        return std::nullopt;
    }
    const float threshold = 0.01f * peak;
    const auto first =
        std::find_if(rms.begin(), rms.end(), [threshold](float value) { return value >= threshold; });
    return frames_to_seconds(static_cast<std::size_t>(first - rms.begin()), sample_rate);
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
    return kick_phase(analysis_envelopes(samples, sample_rate).kicks, beat_frames);
}

models::BPMResult analyze_samples(std::span<const float> samples, int sample_rate, bool detect_downbeat)
{
    return analyze_decoded(samples, sample_rate, detect_downbeat).analysis.result;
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
                                 const models::ProjectInventory& inventory, bool detect_downbeat)
{
    const auto audio = dsp::decode_mono(source.path);
    auto decoded =
        analyze_decoded(audio.samples, audio.sample_rate, detect_downbeat, downbeat::composer_bpm(inventory));
    auto& analysis = decoded.analysis;
    analysis.source = source.path;
    if (analysis.downbeat)
    {
        const auto& beats = analysis.result.beat_times;
        const downbeat::RhythmEvidence rhythm{beats, analysis.result.bpm, decoded.onsets,
                                              frame_rate(audio.sample_rate), analysis.result.leading_silence};
        const auto found = downbeat::inventory_evidence(inventory, rhythm);
        const auto bar = export_beats_per_bar(decoded.source, found, analysis.result.bpm);
        auto cues = source_cues(decoded.source, bar);
        for (const auto& series : found.pitch)
        {
            cues.push_back(downbeat::cue_of(series, bar));
        }
        if (auto midi = downbeat::midi_cue(found, beats, bar))
        {
            cues.push_back(std::move(*midi));
        }
        choose_downbeat(analysis, std::move(cues), bar);
        analysis.midi_check = found.midi_check;
    }
    return std::move(analysis);
}

models::BPMResult analyze_bpm_from_inventory(const models::ProjectInventory& inventory, bool detect_downbeat)
{
    return analyze_rhythm(inventory, detect_downbeat).result;
}

} // namespace ferrow::bpm_detection
