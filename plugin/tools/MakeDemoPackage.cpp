// tavrin-make-demo-package: writes a small sampler package of synthesised clips and a pad
// performance for it, so the renderer can be tried without a song of one's own.
#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// The manifest text in main() repeats this rate and tempo as literals, and writePerformance() has
// its own tempo event, so a change here must be made there too.
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr double beatSeconds = 60.0 / bpm;
constexpr double pi = juce::MathConstants<double>::pi;

using Synth = std::function<float(double seconds)>;

// Calls the synth once per sample in rising time order and puts the same value in both channels. A
// clip of 4 s becomes 192000 samples.
void writeClip(const juce::File& file, double seconds, const Synth& synth)
{
    const auto length = static_cast<int>(seconds * rate);
    juce::AudioBuffer<float> audio(2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto value = synth(i / rate);
        audio.setSample(0, i, value);
        audio.setSample(1, i, value);
    }
    file.getParentDirectory().createDirectory();
    // The output stream would otherwise append to a file left by an earlier run.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    juce::WavAudioFormat wav;
    // At 32 bits JUCE's WAV writer stores float samples.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
    // The writer now owns the stream; on the failure path above, the unique_ptr still deletes it.
    stream.release();
    writer->writeFromAudioSampleBuffer(audio, 0, length);
}

// A decaying sine whose pitch falls from 105 Hz towards 45 Hz. The frequency is 45 + 60 *
// exp(-30t), and the expression inside the sine is its integral, since a gliding pitch needs the
// accumulated phase and not frequency times time.
float kick(double t)
{
    return static_cast<float>(0.8 * std::exp(-t * 18.0) *
                              std::sin(2.0 * pi * (45.0 * t + 60.0 * (1.0 - std::exp(-t * 30.0)) / 30.0)));
}

float hat(double t)
{
    // Static, so the noise runs on from sample to sample instead of restarting; the fixed seed
    // gives the same clip on each run of the program.
    static juce::Random noise(3);
    return static_cast<float>(0.25 * std::exp(-t * 60.0)) * (noise.nextFloat() * 2.0f - 1.0f);
}

// Eighth notes of a bass line over two bars.
float bass(double t)
{
    static constexpr double notes[] = {55.0, 55.0, 82.4, 55.0, 73.4, 73.4, 65.4, 49.0};
    const auto eighth = beatSeconds / 2.0;
    // An eighth lasts 0.25 s, so t = 0.6 falls in step 2, 0.1 s into its note.
    const auto step = static_cast<int>(t / eighth);
    const auto local = t - step * eighth;
    // The decay restarts with each step because it uses the local time. The eight notes fill one
    // bar of 2 s, and the modulo repeats them for the second bar.
    return static_cast<float>(0.35 * std::exp(-local * 4.0) * std::sin(2.0 * pi * notes[step % 8] * t));
}

// One chord per bar, two bars.
float chords(double t)
{
    static constexpr double roots[] = {220.0, 174.6};
    // A bar lasts 2 s: t = 2.5 gives bar 1 and the root 174.6 Hz.
    const auto bar = static_cast<int>(t / (4.0 * beatSeconds)) % 2;
    const auto root = roots[bar];
    double value = 0.0;
    for (const auto ratio : {1.0, 1.2599, 1.4983})
        value += std::sin(2.0 * pi * root * ratio * t);
    // Three sines add up to at most 3 in size, so the chord stays within 0.36.
    return static_cast<float>(0.12 * value);
}

void writePerformance(const juce::File& file)
{
    // 960 ticks per beat at 120 BPM.
    constexpr double ticksPerBeat = 960.0;
    juce::MidiMessageSequence track;
    // Tempo is stored as microseconds per beat: 500000 is 120 BPM.
    track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    // Takes the start and the length in beats. press(38, 0.0, 2.5) puts the note-on at tick 0 and
    // the note-off at tick 2400.
    auto press = [&track](int note, double beat, double beats)
    {
        track.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)),
                       beat * ticksPerBeat);
        track.addEvent(juce::MidiMessage::noteOff(1, note), (beat + beats) * ticksPerBeat);
    };
    press(38, 0.0, 2.5); // bass loop held: one-shot on the grid, then armed as a loop
    // Sixteen short presses on beats 3 to 18, note 36 on even counts and 37 on odd ones. The notes
    // are those padJson() gives to pads 0 and 1.
    for (int beat = 0; beat < 16; ++beat)
        press(beat % 2 == 0 ? 36 : 37, 3.0 + beat, 0.25);
    // addEvent() inserts by time, so this press may be added after later ones.
    press(39, 8.0, 0.25); // chords queue behind the bass loop (same colour) and take over at its end
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(static_cast<int>(ticksPerBeat));
    midi.addTrack(track);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk() || !midi.writeTo(stream))
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
}

// Builds one pad entry by joining strings without escaping, so the texts must hold no quotes or
// backslashes. The note is 36 + index, which the presses in writePerformance() rely on.
juce::String padJson(int index, const juce::String& clipId, const juce::String& name,
                     const juce::String& colour, const juce::String& mode)
{
    return "{\"pad_index\": " + juce::String(index) + ", \"row\": 0, \"column\": " + juce::String(index) +
           ", \"note\": " + juce::String(36 + index) + ", \"midi_channel\": 1, \"clip_id\": \"" + clipId +
           "\", \"name\": \"" + name + "\", \"color\": \"" + colour +
           "\", \"empty\": false, \"playback_mode\": \"" + mode + "\"}";
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: tavrin-make-demo-package <folder>\n";
        return 2;
    }
    try
    {
        // A relative folder is taken from the working directory; an absolute one is used as it is.
        const auto folder =
            juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
        writeClip(folder.getChildFile("clips/001_kick.wav"), 0.4, kick);
        writeClip(folder.getChildFile("clips/002_hat.wav"), 0.15, hat);
        // Eight beats at 0.5 s make 4 s, two bars, for both loops.
        writeClip(folder.getChildFile("clips/003_bass_loop.wav"), 8.0 * beatSeconds, bass);
        writeClip(folder.getChildFile("clips/004_chord_loop.wav"), 8.0 * beatSeconds, chords);

        // The id serves as the name too. Ids must match those given to padJson() below, and file
        // names those written above.
        const auto clip = [](const char* id, const char* file, bool loop)
        {
            return juce::String("{\"clip_id\": \"") + id + "\", \"name\": \"" + id +
                   "\", \"clip_path\": \"clips/" + file + "\", \"is_loop\": " + (loop ? "true" : "false") +
                   "}";
        };
        const auto manifest = folder.getChildFile("tavrin_sampler_manifest.json");
        manifest.replaceWithText(
            "{\"song_title\": \"Demo Package\", \"bpm\": 120.0, \"time_signature\": \"4/4\", \"target_sr\": "
            "48000,\n"
            "\"clips\": [" +
            clip("kick", "001_kick.wav", false) + ", " + clip("hat", "002_hat.wav", false) + ", " +
            clip("bass", "003_bass_loop.wav", true) + ", " + clip("chords", "004_chord_loop.wav", true) +
            "],\n"
            "\"banks\": [{\"index\": 0, \"name\": \"Demo\", \"section_label\": \"best\", \"pads\": [" +
            padJson(0, "kick", "Kick", "#e53935", "trigger") + ", " +
            padJson(1, "hat", "Hat", "#fdd835", "trigger") + ", " +
            padJson(2, "bass", "Bass Loop", "#1e88e5", "hold") + ", " +
            padJson(3, "chords", "Chord Loop", "#1e88e5", "hold") + "]}], \"warnings\": []}\n");
        writePerformance(folder.getChildFile("performance.mid"));
        // Standard output carries just the manifest's path, so a script can pass it on; errors go
        // to standard error.
        std::cout << manifest.getFullPathName() << "\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
