#include "FuzzPackage.h"

#include <set>

namespace FuzzPackage
{
namespace
{
constexpr int blocksHeld = 10;
constexpr int blocksAfterRelease = 4;

void writeClip(const juce::File& file, int channels, int bitsPerSample)
{
    juce::AudioBuffer<float> audio(channels, 96);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(c, i, 0.5f * static_cast<float>(i) / 96.0f);

    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so a clip left by an earlier run has to go
    // first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), 48000.0, static_cast<unsigned int>(channels), bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
    // A successfully created writer owns the stream and deletes it. Until this line the unique_ptr
    // still holds it, which frees it on the throw above.
    stream.release();
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

juce::File writePackage()
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("fuzz-package");
    writeClip(folder.getChildFile("clips/kick.wav"), 1, 16);
    writeClip(folder.getChildFile("clips/loop.wav"), 2, 32);
    if (!folder.getChildFile("tavrin_sampler_manifest.json").replaceWithText(wellFormedManifest()))
        throw std::runtime_error("cannot write the fuzz package manifest");
    return folder;
}

std::set<int> padNotes(const SamplerEngine& engine)
{
    std::set<int> notes;
    if (!engine.getPackage().banks.empty())
        for (const auto& pad : engine.getPackage().banks.front().pads)
            notes.insert(pad.note & 0x7f);
    return notes;
}
} // namespace

juce::File packageFolder()
{
    // Initialised once per process, so a caller may overwrite the manifest afterwards and later
    // calls will not restore it.
    static const juce::File folder = writePackage();
    return folder;
}

juce::File manifestFile()
{
    return packageFolder().getChildFile("tavrin_sampler_manifest.json");
}

juce::String wellFormedManifest()
{
    return R"({
  "song_title": "Fuzz Song",
  "bpm": 120.0,
  "time_signature": "4/4",
  "target_sr": 48000,
  "clips": [
    {"clip_id": "kick", "name": "Kick", "role": "one_shot", "kind": "one_shot", "stem_type": "drums",
     "section_label": "intro", "source_path": "stems/1 Drums.wav", "clip_path": "clips/kick.wav",
     "start_time": 0.5, "end_time": 0.502, "start_beat": 1.0, "length_beats": 0.004, "bpm": 120.0,
     "confidence": 0.9, "is_loop": false, "waveform": [0.0, 0.5, 1.0]},
    {"clip_id": "loop", "name": "Bass Loop", "role": "loop", "kind": "loop", "stem_type": "bass",
     "section_label": "verse", "source_path": "stems/2 Bass.wav", "clip_path": "clips/loop.wav",
     "start_time": 1.0, "end_time": 1.002, "start_beat": 2.0, "length_beats": 0.004, "bpm": 120.0,
     "confidence": 0.8, "is_loop": true, "waveform": [0.25, 0.75]}
  ],
  "banks": [
    {"index": 0, "name": "Bank A", "section_label": "intro", "pads": [
      {"pad_index": 0, "row": 0, "column": 0, "note": 36, "midi_channel": 1, "clip_id": "kick",
       "name": "Kick", "stem_type": "drums", "kind": "one_shot", "color": "#ff735d", "empty": false,
       "playback_mode": "trigger"},
      {"pad_index": 9, "row": 1, "column": 1, "note": 45, "midi_channel": 1, "clip_id": "loop",
       "name": "Bass Loop", "stem_type": "bass", "kind": "loop", "color": "#FF4FA3FF", "empty": false,
       "playback_mode": "loop"},
      {"pad_index": 10, "row": 1, "column": 2, "note": 46, "midi_channel": 1, "clip_id": "loop",
       "name": "Bass Loop", "stem_type": "bass", "kind": "loop", "color": "#4fa3ff", "empty": false,
       "playback_mode": "gate"}
    ]}
  ],
  "warnings": ["one stem was silent"]
})";
}

void prepare(SamplerEngine& engine)
{
    engine.prepare(sampleRate);
}

void playEveryPad(SamplerEngine& engine)
{
    const auto notes = padNotes(engine);
    juce::AudioBuffer<float> audio(2, blockSize);
    for (int block = 0; block < blocksHeld + blocksAfterRelease; ++block)
    {
        juce::MidiBuffer midi;
        for (const auto note : notes)
        {
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
            if (block == blocksHeld)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        }
        audio.clear();
        engine.render(audio, midi);
    }
}
} // namespace FuzzPackage
