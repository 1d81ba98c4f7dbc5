#include "OfflineRender.h"

namespace OfflineRender
{
std::vector<TimedMessage> readPerformance(const juce::File& midiFile, double sampleRate)
{
    juce::FileInputStream stream(midiFile);
    juce::MidiFile file;
    if (!stream.openedOk() || !file.readFrom(stream))
        throw std::runtime_error("Could not read MIDI file: " + midiFile.getFullPathName().toStdString());
    // Applies the file's own tempo events, so it must run before they are dropped below. From here
    // on the time stamps are seconds.
    file.convertTimestampTicksToSeconds();

    // Seconds become the nearest sample: at 48000 Hz a note at 0.5 s goes to sample 24000.
    std::vector<TimedMessage> events;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* holder : *file.getTrack(t))
            if (!holder->message.isMetaEvent())
                events.push_back(
                    {static_cast<juce::int64>(std::llround(holder->message.getTimeStamp() * sampleRate)),
                     holder->message});
    // The tracks were appended one after another, so their events still have to be merged. A
    // stable sort keeps the order of events on the same sample, such as a note-off followed by a
    // new note-on.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.sample < b.sample; });
    return events;
}

Result render(TavrinSamplerAudioProcessor& processor, const std::vector<TimedMessage>& events,
              double sampleRate, int blockSize, juce::int64 totalSamples)
{
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    auto result = BlockDriver::render([&processor](juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
                                      { processor.processBlock(audio, midi); },
                                      2, 0, static_cast<int>(totalSamples), blockSize, events);
    processor.releaseResources();
    return result;
}

bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Written beside the target and moved over it only when complete, so a failed bounce keeps the
    // previous file instead of leaving half of one.
    juce::TemporaryFile partial(file);
    {
        // The inner scope destroys the writer, which completes the WAV header and closes the file,
        // before the file is moved.
        auto stream = std::make_unique<juce::FileOutputStream>(partial.getFile());
        if (!stream->openedOk())
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
            stream.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
            return false;
        // Ownership has passed to the writer; before this point a failure still leaves the stream
        // to the unique_ptr.
        stream.release();
        if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
            return false;
    }
    return partial.overwriteTargetFileWithTemporary();
}

bool writeMidiFile(const juce::File& file, const std::vector<TimedMessage>& messages, double sampleRate)
{
    // 120 BPM at 960 ticks per beat: 1920 ticks per second.
    constexpr int ticksPerBeat = 960;
    // Two beats per second, so sample 24000 at 48000 Hz is 0.5 s or tick 960. Times in seconds are
    // kept whatever the song's tempo, but the file's beats match the song's only at 120 BPM.
    constexpr double ticksPerSecond = ticksPerBeat * 2.0;
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    for (const auto& timed : messages)
        track.addEvent(timed.message,
                       std::round(static_cast<double>(timed.sample) / sampleRate * ticksPerSecond));
    track.updateMatchedPairs();

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote(ticksPerBeat);
    midiFile.addTrack(track);
    juce::TemporaryFile partial(file);
    {
        // Closed at the end of this scope, before the finished file replaces the target.
        juce::FileOutputStream stream(partial.getFile());
        if (!stream.openedOk() || !midiFile.writeTo(stream))
            return false;
    }
    return partial.overwriteTargetFileWithTemporary();
}
} // namespace OfflineRender
