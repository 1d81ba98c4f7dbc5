// Both programs together: a generated song export becomes a package through the real ferrow
// program, and the real processor plays its clips from the pads.
#include "EngineQuestions.h"
#include "PickedSource.h"
#include "TestPackageFiles.h"
#include "engine/LaunchGrid.h"

#include <gtest/gtest.h>

using namespace EngineQuestions;
using namespace TestPackageFiles;
using TestPackages::Driver;
using TestPackages::noteOff;
using TestPackages::noteOn;

namespace
{
constexpr double rate = 48000.0;

// Presses one pad briefly on a driver that has not rendered yet and checks that its clip sounds from
// the next grid point on.
void expectLoadedPadPlaysItsClip(Driver& driver, double bpm, int padIndex)
{
    const PadClip clip = driver.processor.getClipForPad(padIndex);
    ASSERT_GT(clip.audio.getNumSamples(), 0) << "pad " << padIndex;
    ASSERT_EQ(clip.sampleRate, rate);

    const juce::int64 press = 100;
    const auto start = LaunchGrid::nextGridPoint(press, LaunchGrid::quantumSamples(rate, 0.25, bpm));
    const int length = clip.audio.getNumSamples();
    const int note = 36 + padIndex;
    const auto rendered = driver.render(static_cast<int>(start) + length + 512, 512,
                                        {{press, noteOn(note)}, {press + 10, noteOff(note)}});

    for (int channel = 0; channel < 2; ++channel)
    {
        const int source = std::min(channel, clip.audio.getNumChannels() - 1);
        EXPECT_EQ(rendered.audio.getSample(channel, static_cast<int>(start) - 1), 0.0f);
        for (int i = 0; i < length; i += 97)
        {
            ASSERT_FLOAT_EQ(rendered.audio.getSample(channel, static_cast<int>(start) + i),
                            clip.audio.getSample(source, i) * SamplerEngine::voiceGain)
                << "pad " << padIndex << ", channel " << channel << ", sample " << i;
        }
    }
}

void expectPadPlaysItsClip(const juce::File& manifest, double bpm, int padIndex)
{
    Driver driver(rate);
    juce::String error;
    ASSERT_TRUE(driver.processor.loadPackage(manifest, error)) << error;
    expectLoadedPadPlaysItsClip(driver, bpm, padIndex);
}

void makeSong(const juce::File& song)
{
    const auto made = runProgram({FERROW_MAKE_SONG_PATH, song.getFullPathName(), "--bpm", "120", "--rate",
                                  "48000", "--bars", "8", "--leading-silence", "0.25"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

juce::String statusOf(const TavrinSamplerAudioProcessor& processor)
{
    const juce::ScopedLock lock(processor.processorLock);
    return statusText(processor);
}
} // namespace

TEST(HelperPackage, AGeneratedSongBecomesAPackageWhosePadsPlayAndWhichCanBeMoved)
{
    TempFolder folder;
    const auto song = folder.file("Helper Song");
    makeSong(song);

    const auto exported =
        runProgram({FERROW_PATH, "export-sampler", song.getFullPathName(), "--process-first"});
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    const auto package = song.getChildFile("processed/sampler");
    const auto manifest = package.getChildFile("tavrin_sampler_manifest.json");
    ASSERT_TRUE(manifest.existsAsFile()) << exported.output;
    EXPECT_TRUE(exported.output.contains("Sampler package: " + package.getFullPathName())) << exported.output;

    const auto json = juce::JSON::parse(manifest);
    const auto* clips = json["clips"].getArray();
    ASSERT_NE(clips, nullptr);
    ASSERT_GE(clips->size(), 3);
    EXPECT_TRUE((*clips)[0]["clip_path"].toString().startsWith("clips/")) << "relative to the package";

    const double bpm = json["bpm"];
    EXPECT_NEAR(bpm, 120.0, 0.05);
    for (int pad : {0, 1, 2})
        expectPadPlaysItsClip(manifest, bpm, pad);

    const auto moved = folder.file("elsewhere/sampler");
    ASSERT_TRUE(moved.getParentDirectory().createDirectory());
    ASSERT_TRUE(package.moveFileTo(moved));
    expectPadPlaysItsClip(moved.getChildFile("tavrin_sampler_manifest.json"), bpm, 0);
}

// The editor's worker with the helper this build made (no helper is installed on a build machine).
TEST(HelperPackage, APickedSongFolderIsExportedByTheHelperAndPlays)
{
    TempFolder folder;
    const auto song = folder.file("Picked Song");
    makeSong(song);

    Driver driver(rate);
    loadPickedSource(driver.processor, song);
    EXPECT_EQ(statusOf(driver.processor), "Analysis package loaded");
    const auto manifest = song.getChildFile("processed/sampler/tavrin_sampler_manifest.json");
    ASSERT_TRUE(manifest.existsAsFile());
    expectLoadedPadPlaysItsClip(driver, juce::JSON::parse(manifest)["bpm"], 0);
}

namespace
{
juce::StringArray filesBelow(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getRelativePathFrom(folder));
    names.sort(false);
    return names;
}
} // namespace

// A wrong folder picked while a song plays: ferrow refuses it, the plug-in says why and keeps
// playing what it had, and the folder stays as it was.
TEST(HelperPackage, AFolderWithoutAudioKeepsTheLoadedPackageAndSaysWhy)
{
    TempFolder folder;
    const auto song = folder.file("Loaded Song");
    makeSong(song);
    const auto empty = folder.file("Empty");
    ASSERT_TRUE(empty.createDirectory());
    const auto midiOnly = folder.file("Only MIDI");
    ASSERT_TRUE(midiOnly.createDirectory());
    for (const auto& midi : song.findChildFiles(juce::File::findFiles, false, "*.mid"))
        ASSERT_TRUE(midi.copyFileTo(midiOnly.getChildFile(midi.getFileName())));

    const HelperPlaces::Places buildFerrow{{}, juce::File(FERROW_PATH)};
    Driver driver(rate);
    loadPickedSource(driver.processor, song, buildFerrow);
    ASSERT_EQ(statusOf(driver.processor), "Analysis package loaded");
    const auto title = driver.processor.getSongTitle();

    const std::vector<std::pair<juce::File, juce::String>> cases = {
        {empty, "Sampler export failed (1): Error: No audio files found in " + empty.getFullPathName()},
        {midiOnly, "Sampler export failed (1): Error: No audio files found in " + midiOnly.getFullPathName()},
    };
    for (const auto& [picked, expectedStart] : cases)
    {
        const auto before = filesBelow(picked);
        loadPickedSource(driver.processor, picked, buildFerrow);
        const auto status = statusOf(driver.processor);
        EXPECT_TRUE(status.startsWith(expectedStart)) << status;
        EXPECT_EQ(driver.processor.getSongTitle(), title) << picked.getFileName();
        EXPECT_EQ(filesBelow(picked), before) << picked.getFileName() << ": nothing is written into it";
    }
    EXPECT_TRUE(statusOf(driver.processor).contains("It holds only MIDI files"));
    const auto manifest = song.getChildFile("processed/sampler/tavrin_sampler_manifest.json");
    expectLoadedPadPlaysItsClip(driver, juce::JSON::parse(manifest)["bpm"], 0);
}
