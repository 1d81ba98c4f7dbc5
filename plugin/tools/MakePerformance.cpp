// tavrin-make-performance: writes a short pad performance for the first bank of a package: each of
// the first pads pressed briefly in turn, one every two beats, so a bounce plays every clip once.
#include <juce_audio_basics/juce_audio_basics.h>

#include <iostream>

namespace
{
constexpr int ticksPerBeat = 960;
constexpr int firstPadNote = 36;

// Positions are in ticks, so they do not depend on the tempo; the tempo event alone decides how
// long a beat lasts.
void writePerformance(const juce::File& file, double bpm, int pads)
{
    juce::MidiMessageSequence track;
    // Microseconds per beat, rounded to a whole number: 120 BPM gives 500000 and 140 BPM gives
    // 428571.
    track.addEvent(juce::MidiMessage::tempoMetaEvent(juce::roundToInt(60000000.0 / bpm)), 0.0);
    for (int pad = 0; pad < pads; ++pad)
    {
        // Pad 3 starts at tick 5760, which is beat 6, and is released 240 ticks later, a quarter
        // of a beat.
        const double start = 2.0 * pad * ticksPerBeat;
        track.addEvent(juce::MidiMessage::noteOn(1, firstPadNote + pad, static_cast<juce::uint8>(100)),
                       start);
        track.addEvent(juce::MidiMessage::noteOff(1, firstPadNote + pad), start + ticksPerBeat / 4.0);
    }
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(ticksPerBeat);
    midi.addTrack(track);
    // Clears an earlier file, which the stream would otherwise append to.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk() || !midi.writeTo(stream))
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: tavrin-make-performance <out.mid> <bpm> <pads>\n";
        return 2;
    }
    // JUCE reads text that does not start with a number as 0, so the range check below refuses it
    // as well.
    const double bpm = juce::String(argv[2]).getDoubleValue();
    const int pads = juce::String(argv[3]).getIntValue();
    // With 64 pads the highest note is 36 + 63 = 99, within MIDI's limit of 127.
    if (bpm <= 0.0 || pads < 1 || pads > 64)
    {
        std::cerr << "tavrin-make-performance: the tempo must be positive and the pads 1 to 64\n";
        return 2;
    }
    try
    {
        writePerformance(
            juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1])), bpm,
            pads);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "tavrin-make-performance: " << error.what() << "\n";
        return 1;
    }
}
