/*
 * Collects optional cues about beat 1 from the audio and MIDI files of an inventory, using the
 * beats and onsets the rhythm analysis has already found. Each source either yields a weighted cue
 * or nothing, so a failure in one leaves the others standing. The MIDI path also fills a check
 * record along the way, which is returned even when no cue comes of it.
 */
#include "analysis/downbeat_sources.hpp"

#include "analysis/downbeat_harmony.hpp"
#include "analysis/downbeat_midi.hpp"
#include "dsp/audio_io.hpp"
#include "midi/midi_reader.hpp"

#include <algorithm>
#include <exception>

namespace ferrow::downbeat
{
namespace
{
// Decoding and analysis share one try block, so any standard exception from either drops this cue
// without stopping the rest.
std::optional<Cue> pitch_cue(const std::filesystem::path& audio, const std::string& name, double weight,
                             std::span<const double> beats)
{
    try
    {
        const auto decoded = dsp::decode_mono(audio);
        const auto change = pitch_change_at_beats(decoded.samples, decoded.sample_rate, beats);
        return make_cue(name, phase_means(change), weight);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<Cue> midi_cue(const models::ProjectInventory& inventory, const RhythmEvidence& rhythm,
                            MidiCheck& check)
{
    std::vector<midi::MidiFile> files;
    for (const auto& discovered : inventory.midi_files)
    {
        try
        {
            auto file = midi::read_midi_file(discovered.path);
            // Counted before the tempo test, so files_read minus files_used is the number turned
            // away for their tempo.
            ++check.files_read;
            if (tempo_agrees(file, rhythm.bpm))
            {
                files.push_back(std::move(file));
            }
        }
        catch (const std::exception&)
        {
            // An unreadable file is evidence of nothing.
        }
    }
    check.files_used = files.size();
    // Drums are included for the alignment, as their hits show up as onsets too; the harmony and
    // bass scoring later leaves them out.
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
        return std::nullopt;
    }
    // Recorded before the threshold decides, so the report can show the offset and fit of a
    // rejected alignment.
    check.offset_seconds = offset->seconds;
    check.fit = offset->fit;
    check.trusted = offset->fit >= min_midi_fit;
    if (!check.trusted)
    {
        return std::nullopt;
    }
    return make_cue("midi", midi_phase_scores(files, offset->seconds, rhythm.beat_times), midi_weight);
}
} // namespace

InventoryCues inventory_cues(const models::ProjectInventory& inventory, const RhythmEvidence& rhythm)
{
    InventoryCues found;
    if (inventory.full_mix)
    {
        if (auto cue = pitch_cue(inventory.full_mix->path, "harmony", harmony_weight, rhythm.beat_times))
        {
            found.cues.push_back(std::move(*cue));
        }
    }
    const auto bass = std::find_if(inventory.stems.begin(), inventory.stems.end(),
                                   [](const models::DiscoveredFile& stem)
                                   { return stem.stem_type == models::StemType::BASS; });
    // The stem stands in only when the inventory has no full mix; a full mix that fails to decode
    // does not bring it back.
    if (!inventory.full_mix && bass != inventory.stems.end())
    {
        if (auto cue = pitch_cue(bass->path, "bass", bass_weight, rhythm.beat_times))
        {
            found.cues.push_back(std::move(*cue));
        }
    }
    if (auto cue = midi_cue(inventory, rhythm, found.midi))
    {
        found.cues.push_back(std::move(*cue));
    }
    return found;
}

} // namespace ferrow::downbeat
