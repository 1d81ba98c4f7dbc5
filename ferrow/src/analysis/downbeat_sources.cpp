#include "analysis/downbeat_sources.hpp"

#include "analysis/downbeat_harmony.hpp"
#include "analysis/downbeat_midi.hpp"
#include "midi/midi_reader.hpp"
#include "models/time_signature.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace ferrow::downbeat
{
namespace
{
std::optional<BeatSeries> pitch_series(const std::filesystem::path& audio, const std::string& name,
                                       double weight, std::span<const double> beats)
{
    try
    {
        return BeatSeries{name, pitch_change_of_file(audio, beats), weight};
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::vector<midi::MidiFile> readable_midi_files(const models::ProjectInventory& inventory)
{
    std::vector<midi::MidiFile> files;
    for (const auto& discovered : inventory.midi_files)
    {
        try
        {
            files.push_back(midi::read_midi_file(discovered.path));
        }
        catch (const std::exception&)
        {
            // An unreadable file is evidence of nothing.
        }
    }
    return files;
}

void check_midi(const models::ProjectInventory& inventory, const RhythmEvidence& rhythm,
                InventoryEvidence& found)
{
    auto files = readable_midi_files(inventory);
    MidiCheck& check = found.midi_check;
    check.files_read = files.size();
    std::erase_if(files, [&](const midi::MidiFile& file) { return !tempo_agrees(file, rhythm.bpm); });
    check.files_used = files.size();
    std::vector<midi::Note> notes;
    for (const auto& file : files)
    {
        for (const auto& instrument : file.instruments)
        {
            notes.insert(notes.end(), instrument.notes.begin(), instrument.notes.end());
        }
    }
    const auto offset = find_midi_offset(notes, rhythm.onset_envelope, rhythm.frame_rate, rhythm.sound_start);
    if (!offset)
    {
        return;
    }
    check.offset_seconds = offset->seconds;
    check.fit = offset->fit;
    check.trusted = offset->fit >= min_midi_fit;
    if (check.trusted)
    {
        found.midi = std::move(files);
    }
}
} // namespace

Cue cue_of(const BeatSeries& series, std::size_t beats_per_bar)
{
    return make_cue(series.name, phase_means(series.per_beat, beats_per_bar), series.weight);
}

InventoryEvidence inventory_evidence(const models::ProjectInventory& inventory, const RhythmEvidence& rhythm)
{
    InventoryEvidence found;
    if (inventory.full_mix && rhythm.full_mix)
    {
        found.pitch.push_back(
            {"harmony", rhythm.full_mix->change_at_beats(rhythm.beat_times), harmony_weight});
    }
    else if (inventory.full_mix)
    {
        if (auto series =
                pitch_series(inventory.full_mix->path, "harmony", harmony_weight, rhythm.beat_times))
        {
            found.pitch.push_back(std::move(*series));
        }
    }
    const auto bass = std::find_if(inventory.stems.begin(), inventory.stems.end(),
                                   [](const models::DiscoveredFile& stem)
                                   { return stem.stem_type == models::StemType::BASS; });
    if (!inventory.full_mix && bass != inventory.stems.end())
    {
        if (auto series = pitch_series(bass->path, "bass", bass_weight, rhythm.beat_times))
        {
            found.pitch.push_back(std::move(*series));
        }
    }
    check_midi(inventory, rhythm, found);
    return found;
}

std::optional<Cue> midi_cue(const InventoryEvidence& evidence, std::span<const double> beat_times,
                            std::size_t beats_per_bar)
{
    if (evidence.midi.empty())
    {
        return std::nullopt;
    }
    return make_cue(
        "midi",
        midi_phase_scores(evidence.midi, evidence.midi_check.offset_seconds, beat_times, beats_per_bar),
        midi_weight);
}

std::optional<ComposerTempo> composer_tempo(const models::ProjectInventory& inventory)
{
    for (const auto& file : readable_midi_files(inventory))
    {
        if (file.tempo_changes.empty())
        {
            continue;
        }
        const double first = file.tempo_changes.front().bpm();
        const bool steady = std::all_of(file.tempo_changes.begin(), file.tempo_changes.end(),
                                        [first](const midi::TempoChange& change)
                                        { return std::abs(change.bpm() - first) <= 0.01 * first; });
        if (!steady)
        {
            return std::nullopt;
        }
        const auto meter = file.time_signatures.empty()
                               ? std::nullopt
                               : models::known_meter(file.time_signatures.front().numerator,
                                                     file.time_signatures.front().denominator);
        return ComposerTempo{first, meter && meter->compound};
    }
    return std::nullopt;
}

} // namespace ferrow::downbeat
