#include "EngineQuestions.h"
#include "TestPackageFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace EngineQuestions;
using namespace TestPackageFiles;

namespace
{
LoadedPackage loadText(const TempFolder& folder, const juce::String& manifestText)
{
    writeText(folder.file("tavrin_sampler_manifest.json"), manifestText);
    return loadManifest(folder.file("tavrin_sampler_manifest.json"));
}
} // namespace

TEST(PackageLoading, DecodesEveryBasicFormat)
{
    struct Case
    {
        const char* name;
        int bits;
        bool floatingPoint;
        float tolerance;
    };
    const std::vector<Case> cases = {{"a.wav", 16, false, 1.0f / 16384},
                                     {"b.wav", 24, false, 1.0f / 4000000},
                                     {"c.wav", 32, true, 0.0f},
                                     {"d.aiff", 24, false, 1.0f / 4000000},
                                     {"e.flac", 24, false, 1.0f / 4000000},
                                     {"f.ogg", 16, false, 0.05f}};
    for (const auto& format : cases)
    {
        TempFolder folder;
        const auto samples = ramp(4410, 0.5f, 2);
        writeAudio(folder.file(juce::String("clips/") + format.name), samples, 44100.0, format.bits,
                   format.floatingPoint);
        const auto loaded = loadText(folder, singleClipManifest(juce::String("clips/") + format.name));

        ASSERT_TRUE(loaded.ok) << format.name << ": " << loaded.error;
        const auto& clip = loaded.package.clips.front();
        EXPECT_EQ(clip.sampleRate, 44100.0) << format.name;
        EXPECT_EQ(clip.audio.getNumChannels(), 2) << format.name;
        EXPECT_EQ(clip.audio.getNumSamples(), 4410) << format.name;
        for (const int i : {100, 2000, 4000})
            EXPECT_NEAR(clip.audio.getSample(1, i), samples[1][static_cast<size_t>(i)], format.tolerance)
                << format.name << " sample " << i;
    }
}

TEST(PackageLoading, MonoClipBecomesTwoIdenticalChannels)
{
    TempFolder folder;
    writeAudio(folder.file("clips/mono.wav"), ramp(100), 48000.0, 32, true);
    const auto loaded = loadText(folder, singleClipManifest("clips/mono.wav"));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const auto& audio = loaded.package.clips.front().audio;
    ASSERT_EQ(audio.getNumChannels(), 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_EQ(audio.getSample(0, i), audio.getSample(1, i));
    EXPECT_GT(audio.getSample(0, 99), 0.4f);
}

TEST(PackageLoading, ErrorTextsInTheirOrder)
{
    TempFolder folder;
    writeAudio(folder.file("clips/good.wav"), ramp(10), 48000.0, 16);
    writeText(folder.file("clips/notes.wav"), "this is not audio");
    folder.file("clips/folder.wav").createDirectory();
    const auto manifest = folder.file("tavrin_sampler_manifest.json");

    struct Case
    {
        juce::String manifestText;
        juce::String expected;
    };
    const std::vector<Case> cases = {
        {"", "Sampler manifest is not valid JSON."},
        {"[1, 2]", "Sampler manifest is not valid JSON."},
        {"{\"banks\": [", "Sampler manifest is not valid JSON."},
        {singleClipManifest("clips/notes.wav"),
         "Could not read clip audio: " + folder.file("clips/notes.wav").getFullPathName()},
        {singleClipManifest("clips/missing.wav"),
         "Missing clip audio: " + folder.file("clips/missing.wav").getFullPathName()},
        {singleClipManifest("clips/folder.wav"),
         "Missing clip audio: " + folder.file("clips/folder.wav").getFullPathName()},
        {R"({"clips": [{"clip_id": "x"}], "banks": [{}]})",
         "Missing clip audio: " + folder.path().getFullPathName()},
        {R"({"clips": [{"clip_id": "x", "clip_path": "clips/good.wav"}], "banks": []})",
         "Sampler manifest contains no banks."},
        {R"({"clips": [{"clip_id": "x", "clip_path": "clips/missing.wav"}], "banks": [1, "two"]})",
         "Missing clip audio: " + folder.file("clips/missing.wav").getFullPathName()},
        {R"({"banks": [1, "two", null]})", "Sampler manifest contains no banks."},
    };
    for (const auto& c : cases)
    {
        writeText(manifest, c.manifestText);
        SamplerPackage untouched;
        untouched.songTitle = "before";
        SamplerPackageLoader loader;
        loader.registerBasicFormats();
        juce::String error;
        EXPECT_FALSE(loader.loadPackageManifest(manifest, untouched, error)) << c.manifestText;
        EXPECT_EQ(error, c.expected) << c.manifestText;
        EXPECT_EQ(untouched.songTitle, "before");
    }

    EXPECT_EQ(loadManifest(folder.path()).error,
              "Sampler manifest does not exist: " + folder.path().getFullPathName());
    EXPECT_EQ(loadManifest(folder.file("nope.json")).error,
              "Sampler manifest does not exist: " + folder.file("nope.json").getFullPathName());
}

TEST(PackageLoading, LenientReadingOfKeysAndValues)
{
    TempFolder folder;
    writeAudio(folder.file("clips/one.wav"), ramp(10), 48000.0, 16);
    writeAudio(folder.file("clips/two.wav"), ramp(20), 48000.0, 16);
    const auto loaded = loadText(folder, R"({
      "clips": [
        {"clip_id": "dup", "clip_path": "clips/one.wav", "confidence": 0.75, "waveform": [0.5, 1, 0.25]},
        7,
        {"clip_id": "dup", "clip_path": "./clips/../clips/two.wav", "is_loop": true, "start_beat": 4}
      ],
      "banks": [
        {"index": 2.9, "name": "Bank", "pads": [
          {"pad_index": 3, "clip_id": "dup", "name": "first", "color": "#ff735d"},
          {"pad_index": 3, "clip_id": "dup", "name": "second", "color": "  ##80ff735d "},
          {"pad_index": 99, "clip_id": null, "color": "#12345"},
          {"pad_index": -5, "note": 40.7, "midi_channel": -3, "color": "#\u00ff12345"},
          "not a pad"
        ]},
        {"pads": []}
      ],
      "warnings": ["careful", 3, true]
    })");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const auto& package = loaded.package;

    EXPECT_EQ(package.bpm, 0.0) << "a missing tempo reads as zero, not as 120";
    EXPECT_EQ(package.timeSignature, "");
    EXPECT_EQ(package.targetSampleRate, 0);
    ASSERT_EQ(package.clips.size(), 2u);
    EXPECT_FLOAT_EQ(package.clips[0].confidence, 0.75f);
    EXPECT_EQ(package.clips[0].waveform.size(), 3);
    EXPECT_EQ(package.clips[1].audio.getNumSamples(), 20);
    EXPECT_TRUE(package.clips[1].isLoop);
    EXPECT_EQ(package.clips[1].startBeat, 4.0);

    ASSERT_EQ(package.banks.size(), 2u);
    const auto& bank = package.banks[0];
    EXPECT_EQ(bank.index, 2);
    const auto& pad3 = bank.pads[3];
    EXPECT_EQ(pad3.name, "second") << "a later pad with the same index wins";
    EXPECT_EQ(pad3.clipIndex, 1) << "a later clip with the same identifier wins";
    EXPECT_EQ(pad3.colour.getARGB(), 0x80ff735du);
    EXPECT_FALSE(pad3.empty) << "missing \"empty\" reads as false";
    EXPECT_EQ(pad3.playbackMode, "");
    EXPECT_EQ(pad3.midiChannel, 0);
    EXPECT_EQ(pad3.note, 0);
    EXPECT_EQ(bank.pads[63].padIndex, 63);
    EXPECT_EQ(bank.pads[63].clipIndex, -1);
    EXPECT_EQ(bank.pads[63].colour.getARGB(), 0xff82848au);
    EXPECT_EQ(bank.pads[0].note, 40);
    EXPECT_EQ(bank.pads[0].colour.getARGB(), 0xff012345u) << "six characters; the non-hex one is skipped";
    EXPECT_EQ(bank.pads[1].colour.getARGB(), 0xff2b2f35u) << "an undescribed pad keeps its default";
    EXPECT_EQ(bank.pads[1].row, 0);
    EXPECT_EQ(bank.pads[9].row, 1);
    EXPECT_EQ(bank.pads[9].column, 1);
    for (const auto& pad : package.banks[1].pads)
        EXPECT_TRUE(pad.empty);
    EXPECT_EQ(package.warnings.joinIntoString("|"), "careful|3|1") << "JUCE writes a boolean as 1";
}

TEST(PackageLoading, PathsRelativeToTheManifestOrTheHomeFolder)
{
    TempFolder folder;
    writeAudio(folder.file("home/clips/h.wav"), ramp(10), 48000.0, 16);
    writeAudio(folder.file("pkg/clips/r.wav"), ramp(12), 48000.0, 16);
    const auto previousHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    setenv("HOME", folder.file("home").getFullPathName().toRawUTF8(), 1);

    writeText(folder.file("pkg/m.json"), singleClipManifest("~/clips/h.wav"));
    const auto fromHome = loadManifest(folder.file("pkg/m.json"));
    writeText(folder.file("pkg/m.json"), singleClipManifest("clips/r.wav"));
    const auto relative = loadManifest(folder.file("pkg/m.json"));
    writeText(folder.file("pkg/m.json"),
              singleClipManifest(folder.file("pkg/clips/r.wav").getFullPathName()));
    const auto absolute = loadManifest(folder.file("pkg/m.json"));
    setenv("HOME", previousHome.toRawUTF8(), 1);

    ASSERT_TRUE(fromHome.ok) << fromHome.error;
    EXPECT_EQ(fromHome.package.clips[0].clipFile, folder.file("home/clips/h.wav"));
    ASSERT_TRUE(relative.ok) << relative.error;
    EXPECT_EQ(relative.package.clips[0].audio.getNumSamples(), 12);
    ASSERT_TRUE(absolute.ok) << absolute.error;
    EXPECT_EQ(relative.package.rootDirectory, folder.file("pkg"));
    EXPECT_EQ(relative.package.manifestFile, folder.file("pkg/m.json"));
    EXPECT_EQ(SamplerPackageLoader::resolvePath(folder.path(), {}), folder.path());
}

TEST(PackageLoading, ProcessorInstallsOnSuccessAndKeepsPlayingOnFailure)
{
    TempFolder folder;
    writeSingleClipPackage(folder.file("good.json"), {std::vector<float>(96000, 0.5f)});
    writeText(folder.file("bad.json"), singleClipManifest("clips/gone.wav"));

    TestPackages::Driver driver;
    juce::String error;
    ASSERT_TRUE(driver.processor.loadPackage(folder.file("good.json"), error)) << error;
    EXPECT_EQ(statusText(driver.processor), "Analysis package loaded");
    EXPECT_EQ(driver.processor.getSongTitle(), "Disk Song");
    const auto firstBlock = driver.renderBlock(512);
    EXPECT_EQ(firstBlock.midiOut.size(), 64u);
    EXPECT_EQ(TestPackages::bytesOf(firstBlock.midiOut[0]), (std::vector<juce::uint8>{0x90, 36, 9}));

    driver.processor.triggerPad(0);
    driver.render(7000, 512);
    ASSERT_EQ(voices(driver.processor).size(), 1u);

    EXPECT_FALSE(driver.processor.loadPackage(folder.file("bad.json"), error));
    EXPECT_EQ(error, "Missing clip audio: " + folder.file("clips/gone.wav").getFullPathName());
    EXPECT_EQ(statusText(driver.processor), error);
    const auto stillPlaying = driver.renderBlock(512);
    EXPECT_FLOAT_EQ(stillPlaying.audio.getSample(0, 511), 0.5f * SamplerEngine::voiceGain);
    EXPECT_TRUE(stillPlaying.midiOut.empty());

    setCurrentBank(driver.processor, 3);
    ASSERT_TRUE(driver.processor.loadPackage(folder.file("good.json"), error));
    EXPECT_EQ(currentBank(driver.processor), 0);
    EXPECT_TRUE(voices(driver.processor).empty());
    EXPECT_EQ(driver.renderBlock(512).midiOut.size(), 64u);
}

TEST(PackageLoading, APackageWrittenFromMemoryLoadsBackAsItWas)
{
    // The package fixture most tests load from disk: what it writes must come back unchanged,
    // or those tests would play something else than they built.
    TempFolder folder;
    auto written = TestPackages::makePackage(97.5);
    written.songTitle = "Round Trip";
    written.clips.push_back(TestPackages::makeClip({{0.25f, -0.5f, 0.75f}, {0.1f, 0.2f, 0.3f}}, 44100.0));
    written.clips.back().isLoop = true;
    written.clips.push_back(TestPackages::makeClip({{0.5f, 0.25f}, {-0.25f, 0.0f}}));
    written.clips.back().clipId = "outside";
    written.clips.back().clipFile = folder.file("elsewhere/one.wav");
    TestPackages::addPad(written, 0, 0, juce::Colour(0xff1e88e5u), "Loop");
    TestPackages::addPad(written, 9, 1, juce::Colour(0xffe53935u), "Hit").midiChannel = 10;
    written.banks.front().name = "First";
    written.banks.resize(2, written.banks.front());

    const auto loaded = loadManifest(writePackage(folder.file("pkg/tavrin_sampler_manifest.json"), written));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const auto& package = loaded.package;
    EXPECT_EQ(package.songTitle, "Round Trip");
    EXPECT_EQ(package.bpm, 97.5);
    ASSERT_EQ(package.clips.size(), 2u);
    for (size_t c = 0; c < 2; ++c)
    {
        const auto& want = written.clips[c];
        const auto& got = package.clips[c];
        EXPECT_EQ(got.isLoop, want.isLoop) << c;
        EXPECT_EQ(got.sampleRate, want.sampleRate) << c;
        ASSERT_EQ(got.audio.getNumChannels(), want.audio.getNumChannels()) << c;
        ASSERT_EQ(got.audio.getNumSamples(), want.audio.getNumSamples()) << c;
        for (int ch = 0; ch < want.audio.getNumChannels(); ++ch)
            for (int i = 0; i < want.audio.getNumSamples(); ++i)
                EXPECT_EQ(got.audio.getSample(ch, i), want.audio.getSample(ch, i))
                    << c << " " << ch << " " << i;
    }
    EXPECT_EQ(package.clips[1].clipFile, folder.file("elsewhere/one.wav"));

    ASSERT_EQ(package.banks.size(), 2u);
    for (const auto& bank : package.banks)
    {
        EXPECT_EQ(bank.name, "First");
        for (const auto padIndex : {0, 9})
        {
            const auto& want = written.banks.front().pads[static_cast<size_t>(padIndex)];
            const auto& got = bank.pads[static_cast<size_t>(padIndex)];
            EXPECT_FALSE(got.empty) << padIndex;
            EXPECT_EQ(got.clipIndex, want.clipIndex) << padIndex;
            EXPECT_EQ(got.note, want.note) << padIndex;
            EXPECT_EQ(got.midiChannel, want.midiChannel) << padIndex;
            EXPECT_EQ(got.name, want.name) << padIndex;
            EXPECT_EQ(got.colour, want.colour) << padIndex;
        }
        EXPECT_TRUE(bank.pads[1].empty);
    }
}

namespace
{
// A manifest of `clipCount` clips, clips/c<i>.wav, each on pad i of one bank.
juce::String manyClipManifest(int clipCount)
{
    juce::String clips, pads;
    for (int i = 0; i < clipCount; ++i)
    {
        clips << (i > 0 ? "," : "") << R"({"clip_id": "c)" << i << R"(", "clip_path": "clips/c)" << i
              << R"(.wav"})";
        pads << (i > 0 ? "," : "") << R"({"pad_index": )" << i << R"(, "clip_id": "c)" << i
             << R"(", "empty": false})";
    }
    return R"({"clips": [)" + clips + R"(], "banks": [{"pads": [)" + pads + "]}]}";
}
} // namespace

TEST(PackageLoading, ManyClipsReportTheFirstFaultInManifestOrder)
{
    // Clips decode side by side; whichever finishes first, the package reports what reading them
    // one after another would: the first failing clip's error, every warning in clip order.
    constexpr int clipCount = 24;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::set<int> missing;
        std::set<int> notAudio;
        std::set<int> withNaN;
        juce::String expectedError; // of the clip named by its index, or empty for a load
        int failingClip = -1;
    };
    const std::vector<Case> cases = {
        {{}, {}, {3, 17, 20}, "", -1},
        {{19}, {}, {}, "Missing clip audio: ", 19},
        {{21, 4}, {12}, {}, "Missing clip audio: ", 4},
        {{22}, {5, 0}, {1}, "Could not read clip audio: ", 0},
        {{23}, {}, {2}, "Missing clip audio: ", 23},
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const auto clipFile = [&](int i) { return folder.file("clips/c" + juce::String(i) + ".wav"); };
        for (int i = 0; i < clipCount; ++i)
        {
            auto samples = ramp(2000 + 100 * i, 0.5f, 2);
            if (c.withNaN.count(i) > 0)
                samples[1][7] = nan;
            if (c.notAudio.count(i) > 0)
                writeText(clipFile(i), "not audio");
            else if (c.missing.count(i) == 0)
                writeAudio(clipFile(i), samples, 48000.0, 32, true);
        }
        const auto loaded = loadText(folder, manyClipManifest(clipCount));

        if (c.failingClip >= 0)
        {
            EXPECT_FALSE(loaded.ok);
            EXPECT_EQ(loaded.error, c.expectedError + clipFile(c.failingClip).getFullPathName());
            continue;
        }
        ASSERT_TRUE(loaded.ok) << loaded.error;
        juce::StringArray expectedWarnings;
        for (const auto i : c.withNaN)
            expectedWarnings.add("Clip audio holds NaN or infinite samples, played as silence: " +
                                 clipFile(i).getFullPathName());
        EXPECT_EQ(loaded.package.loaderWarnings, expectedWarnings);
        ASSERT_EQ(loaded.package.clips.size(), static_cast<size_t>(clipCount));
        for (int i = 0; i < clipCount; ++i)
        {
            const auto& clip = loaded.package.clips[static_cast<size_t>(i)];
            EXPECT_EQ(clip.clipId, "c" + juce::String(i));
            EXPECT_EQ(clip.audio.getNumSamples(), 2000 + 100 * i) << "clip " << i;
            EXPECT_EQ(loaded.package.banks.front().pads[static_cast<size_t>(i)].clipIndex, i);
        }
    }
}

TEST(PackageLoading, LongClipsDecodeWholeInEveryLayout)
{
    // Longer than the pieces clips are decoded in, with a non-finite sample near the end, so that
    // every piece must land where it belongs and be checked.
    struct Case
    {
        const char* name;
        int channels;
        int bits;
        bool floatingPoint;
        float tolerance;
    };
    const std::vector<Case> cases = {{"mono.wav", 1, 32, true, 0.0f},
                                     {"stereo16.wav", 2, 16, false, 1.0f / 16384},
                                     {"three.wav", 3, 24, false, 1.0f / 4000000},
                                     {"stereo.flac", 2, 24, false, 1.0f / 4000000}};
    constexpr int length = 70001;
    for (const auto& format : cases)
    {
        TempFolder folder;
        std::vector<std::vector<float>> samples(static_cast<size_t>(format.channels),
                                                std::vector<float>(length));
        for (size_t c = 0; c < samples.size(); ++c)
            for (size_t i = 0; i < length; ++i)
                samples[c][i] = 0.4f * std::sin(0.001f * static_cast<float>(i * (c + 1)));
        if (format.floatingPoint)
            samples[0][length - 5] = std::numeric_limits<float>::infinity();
        const auto file = folder.file(juce::String("clips/") + format.name);
        writeAudio(file, samples, 48000.0, format.bits, format.floatingPoint);

        const auto loaded = loadText(folder, singleClipManifest(juce::String("clips/") + format.name));
        ASSERT_TRUE(loaded.ok) << format.name << ": " << loaded.error;
        const auto& audio = loaded.package.clips.front().audio;
        ASSERT_EQ(audio.getNumChannels(), std::max(2, format.channels)) << format.name;
        ASSERT_EQ(audio.getNumSamples(), length) << format.name;
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const auto& source = samples[static_cast<size_t>(std::min(c, format.channels - 1))];
            for (int i = 0; i < length; ++i)
            {
                const auto want =
                    std::isfinite(source[static_cast<size_t>(i)]) ? source[static_cast<size_t>(i)] : 0.0f;
                ASSERT_NEAR(audio.getSample(c, i), want, format.tolerance)
                    << format.name << " channel " << c << " sample " << i;
            }
        }
        EXPECT_EQ(loaded.package.loaderWarnings.size(), format.floatingPoint ? 1 : 0) << format.name;
    }
}
