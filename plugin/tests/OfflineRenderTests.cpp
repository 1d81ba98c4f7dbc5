// Runs the real tavrin-render program on packages and performances written by the test.
#include "OfflineRender.h"
#include "TestPackageFiles.h"

#include <gtest/gtest.h>

using namespace TestPackageFiles;

namespace
{
constexpr float gain = SamplerEngine::voiceGain;
// One tick is 48000 / 1920 = 25 samples. The sample positions used below are multiples of 25, so
// they fall on whole ticks and survive the MIDI file exactly; sample 500 becomes tick 20.
constexpr double ticksPerSecond = 1920.0; // 960 ticks per beat at 120 BPM
constexpr double rate = 48000.0;

// Press and release times are counted in samples from the start of the performance.
struct Note
{
    int note;
    juce::int64 onSample;
    juce::int64 offSample;
};

// Returns void because ASSERT_TRUE needs that; a failed write leaves this helper but not the
// calling test. The stream is flushed when it goes out of scope, so the file is complete before
// the renderer is started.
void writePerformance(const juce::File& file, const std::vector<Note>& notes)
{
    juce::MidiMessageSequence track;
    // 500000 microseconds per beat is 120 BPM. The tick conversion assumes this tempo, so the two
    // must change together.
    track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    auto ticks = [](juce::int64 sample) { return static_cast<double>(sample) / rate * ticksPerSecond; };
    for (const auto& n : notes)
    {
        track.addEvent(juce::MidiMessage::noteOn(1, n.note, static_cast<juce::uint8>(100)),
                       ticks(n.onSample));
        track.addEvent(juce::MidiMessage::noteOff(1, n.note), ticks(n.offSample));
    }
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(960);
    midi.addTrack(track);
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(midi.writeTo(stream));
}

// Two loops of one colour (0.1 and 0.2, half a second each) on pads 0 and 1.
juce::File writeLoopPackage(const TempFolder& folder)
{
    auto package = TestPackages::makePackage(120.0);
    package.songTitle = "Render";
    for (const auto value : {0.1f, 0.2f})
    {
        package.clips.push_back(TestPackages::makeConstantClip(24000, value, 2, rate));
        package.clips.back().isLoop = true;
    }
    TestPackages::addPad(package, 0, 0, juce::Colour(0xff1e88e5u), "Loop A");
    TestPackages::addPad(package, 1, 1, juce::Colour(0xff1e88e5u), "Loop B");
    return writePackage(folder.file("tavrin_sampler_manifest.json"), package);
}

// The renderer runs as a separate process, so its exit code, printed text and output files are
// what a test can check.
RunResult runRender(const juce::StringArray& args)
{
    juce::StringArray command{TAVRIN_RENDER_PATH};
    command.addArray(args);
    return runProgram(command);
}

// Returns a buffer without channels if the file cannot be opened as audio.
juce::AudioBuffer<float> readWav(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels),
                                   static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

TEST(OfflineRender, GridStartLongPressAndLoopHandOver)
{
    TempFolder folder;
    const auto manifest = writeLoopPackage(folder);
    // Pad 0 held from 500 to 57600: one-shot at 6000, long press at 48500, loop from 54000 to 78000.
    // Pad 1 pressed at 62400 queues behind it and takes over at 78000.
    writePerformance(folder.file("perf.mid"), {{36, 500, 57600}, {37, 62400, 63600}});

    const auto run = runRender({manifest.getFullPathName(), folder.file("perf.mid").getFullPathName(),
                                folder.file("out.wav").getFullPathName(), "--tail", "1.0", "--midi-out",
                                folder.file("out.mid").getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.trim(), "Playing: Loop B");

    const auto audio = readWav(folder.file("out.wav"));
    ASSERT_EQ(audio.getNumChannels(), 2);
    // The length is the last release, one second of tail at 48000, and one more because the
    // release at index 63600 is itself a rendered sample.
    EXPECT_EQ(audio.getNumSamples(), 63600 + 48000 + 1);
    // Starts wait for the next 1/16 step, which is 6000 samples at 120 BPM. The press at 500
    // therefore sounds at 6000, and the long press recognised at 48500, one second after the
    // press, starts the loop at 54000.
    EXPECT_EQ(audio.getSample(0, 5999), 0.0f);
    EXPECT_FLOAT_EQ(audio.getSample(0, 6000), 0.1f * gain);
    EXPECT_EQ(audio.getSample(0, 30000), 0.0f) << "the one-shot ended after half a second";
    EXPECT_FLOAT_EQ(audio.getSample(0, 54000), 0.1f * gain);
    // The hand-over waits for the end of the running loop's pass, 54000 + 24000 = 78000. The next
    // 1/16 step after the press at 62400 would have been 66000.
    EXPECT_FLOAT_EQ(audio.getSample(1, 77999), 0.1f * gain);
    EXPECT_FLOAT_EQ(audio.getSample(1, 78000), 0.2f * gain);
    // This is 33000 samples into Loop B, beyond its length of 24000, so it also shows that the
    // loop repeats after its pad was released.
    EXPECT_FLOAT_EQ(audio.getSample(0, 111000), 0.2f * gain);

    juce::FileInputStream stream(folder.file("out.mid"));
    juce::MidiFile echoed;
    ASSERT_TRUE(echoed.readFrom(stream));
    int noteOns = 0;
    for (const auto* holder : *echoed.getTrack(0))
        noteOns += holder->message.isNoteOn() ? 1 : 0;
    EXPECT_GT(noteOns, 64) << "the 64 LED states of the load, the echoed presses and the pad LEDs";
}

TEST(OfflineRender, StutterGatesTheVoiceToTheHeldPad)
{
    TempFolder folder;
    const auto manifest = writeLoopPackage(folder);
    writePerformance(folder.file("perf.mid"), {{36, 0, 9000}});

    const auto run = runRender({manifest.getFullPathName(), folder.file("perf.mid").getFullPathName(),
                                folder.file("out.wav").getFullPathName(), "--stutter", "--tail", "0.5"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto audio = readWav(folder.file("out.wav"));
    EXPECT_EQ(audio.getSample(0, 5999), 0.0f);
    EXPECT_FLOAT_EQ(audio.getSample(0, 8703), 0.1f * gain);
    EXPECT_EQ(TestPackages::fadeOutFault(audio, 8704, 0.1f * gain, 96), "")
        << "released, the voice fades out over 2 ms";
}

TEST(OfflineRender, FailedLoadPrintsTheErrorAndExitsWithOne)
{
    TempFolder folder;
    // A valid performance leaves the missing manifest as the reason for the failure.
    writePerformance(folder.file("perf.mid"), {{36, 0, 100}});
    const auto missing = folder.file("none.json");
    const auto run = runRender({missing.getFullPathName(), folder.file("perf.mid").getFullPathName(),
                                folder.file("out.wav").getFullPathName()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.trim(), "Sampler manifest does not exist: " + missing.getFullPathName());
    EXPECT_FALSE(folder.file("out.wav").exists());

    // A wrong number of arguments has its own exit code, 2, apart from the 1 of a failed load.
    EXPECT_EQ(runRender({"only-one-argument"}).exitCode, 2);
}

TEST(OfflineRender, OutputFilesAreReplacedWholeWithNothingLeftBeside)
{
    TempFolder folder;
    const auto wav = folder.file("out.wav");
    // Existing content at the target path must be replaced, not appended to or kept.
    writeText(wav, "an earlier bounce");
    juce::AudioBuffer<float> audio(2, 480);
    audio.clear();
    audio.setSample(0, 10, 0.5f);

    ASSERT_TRUE(OfflineRender::writeFloatWav(wav, audio, rate));
    EXPECT_FLOAT_EQ(readWav(wav).getSample(0, 10), 0.5f);
    ASSERT_TRUE(OfflineRender::writeMidiFile(folder.file("out.mid"), {}, rate));
    // The two files are out.wav and out.mid; a temporary file left in the folder would raise the
    // count.
    EXPECT_EQ(folder.path().getNumberOfChildFiles(juce::File::findFiles), 2) << "no partial files left";

    // The parent folder does not exist. The writer has to report failure rather than create it.
    const auto unwritable = folder.file("missing/out.wav");
    EXPECT_FALSE(OfflineRender::writeFloatWav(unwritable, audio, rate));
    EXPECT_FALSE(unwritable.exists());
}

TEST(OfflineRender, HostTransportPutsStartsOnTheHostsBars)
{
    struct Case
    {
        juce::StringArray hostArgs;
        juce::int64 expectedStart;
    };
    // A press at 0.1 s with the "1 bar" grid. 124 BPM in 3/4 or 6/8 from PPQ 0: bars of 3 quarters, the
    // first after the press at 69677.4 samples. From PPQ 2.5 in 4/4: the bar line at PPQ 4, 1.5
    // quarters in. A tempo change to 100 BPM at 0.5 s, before that bar line: 24000 samples at
    // 124 BPM reach PPQ 1.0333, the remaining 1.9667 quarters at 100 BPM take 56640 more.
    const Case cases[] = {
        {{"--host-bpm", "124", "--host-meter", "3/4"}, 69677},
        // A bar of 6/8 lasts three quarters as well: six eighths.
        {{"--host-bpm", "124", "--host-meter", "6/8"}, 69677},
        {{"--host-bpm", "124", "--host-start-ppq", "2.5"}, 34839},
        {{"--host-bpm", "124", "--host-meter", "3/4", "--host-tempo-change", "0.5:100"}, 80640},
        {{"--host-bpm", "124", "--sync", "Internal"}, 96000},
        // Which clips stretch leaves the grid alone.
        {{"--host-bpm", "124", "--host-meter", "3/4", "--stretch", "all"}, 69677},
        {{"--host-bpm", "124", "--host-meter", "3/4", "--stretch", "off"}, 69677},
        {{"--host-bpm", "124", "--host-meter", "3/4", "--stretch", "loops"}, 69677},
        {{"--host-bpm", "124", "--host-meter", "3/4", "--no-stretch"}, 69677},
        {{}, 96000},
    };
    TempFolder folder;
    const auto manifest = writeLoopPackage(folder);
    writePerformance(folder.file("perf.mid"), {{36, 4800, 9000}});
    for (const auto& c : cases)
    {
        juce::StringArray args{manifest.getFullPathName(),
                               folder.file("perf.mid").getFullPathName(),
                               folder.file("out.wav").getFullPathName(),
                               "--grid",
                               "4",
                               "--tail",
                               "2.5"};
        args.addArray(c.hostArgs);
        const auto run = runRender(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto audio = readWav(folder.file("out.wav"));
        int first = -1;
        for (int i = 0; i < audio.getNumSamples() && first < 0; ++i)
            if (audio.getSample(0, i) != 0.0f)
                first = i;
        EXPECT_EQ(first, c.expectedStart) << c.hostArgs.joinIntoString(" ");
    }
}

TEST(OfflineRender, BadHostOptionsAreRefused)
{
    const juce::StringArray bad[] = {{"--host-meter", "3/4"},
                                     {"--host-bpm", "0"},
                                     {"--host-bpm", "124", "--host-meter", "3/5"},
                                     {"--host-bpm", "124", "--host-meter", "x/4"},
                                     {"--host-bpm", "124", "--host-tempo-change", "1.0"},
                                     {"--host-bpm", "124", "--host-tempo-change", "1:-3"},
                                     {"--velocity", "Loud"},
                                     {"--sync", "host"},
                                     {"--stretch", "All"},
                                     {"--stretch", "every"},
                                     {"--stretch"}};
    for (const auto& args : bad)
    {
        juce::StringArray command{"m.json", "p.mid", "o.wav"};
        command.addArray(args);
        EXPECT_EQ(runRender(command).exitCode, 2) << args.joinIntoString(" ");
    }
}
