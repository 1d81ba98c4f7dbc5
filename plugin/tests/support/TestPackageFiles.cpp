#include "TestPackageFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace TestPackageFiles
{
namespace
{
// Test programs run side by side; only mkdtemp picks a name and creates it in one step, so no two
// of them can share (and delete) one folder.
juce::File makeUniqueFolder()
{
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("tavrin-test-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create " + pattern + ": " + std::strerror(errno));
    return juce::File(pattern);
}
} // namespace

TempFolder::TempFolder() : folder(makeUniqueFolder()) {}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                int bitsPerSample, bool floatingPoint)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension(file.getFileExtension());
    if (format == nullptr)
        throw std::runtime_error("no format for " + file.getFullPathName().toStdString());

    file.deleteFile();
    file.getParentDirectory().createDirectory();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    const auto quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    juce::StringPairArray metadata;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()),
                                bitsPerSample, metadata, quality));
    if (writer == nullptr)
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
    stream.release();
    if (floatingPoint != writer->isFloatingPoint())
        throw std::runtime_error("unexpected sample format for " + file.getFullPathName().toStdString());

    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

void writeAudio(const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                int bitsPerSample, bool floatingPoint)
{
    const auto length = static_cast<int>(channels.front().size());
    juce::AudioBuffer<float> buffer(static_cast<int>(channels.size()), length);
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom(static_cast<int>(c), 0, channels[c].data(), length);
    writeAudio(file, buffer, sampleRate, bitsPerSample, floatingPoint);
}

namespace
{
juce::String clipIdOf(const SamplerPackage& package, int clipIndex)
{
    const auto& id = package.clips[static_cast<size_t>(clipIndex)].clipId;
    return id.isNotEmpty() ? id : "c" + juce::String(clipIndex);
}

juce::var clipEntry(const SamplerPackage& package, int clipIndex, const juce::File& manifest)
{
    const auto& clip = package.clips[static_cast<size_t>(clipIndex)];
    const auto id = clipIdOf(package, clipIndex);
    const auto path =
        clip.clipFile != juce::File() ? clip.clipFile.getFullPathName() : "clips/" + id + ".wav";
    writeAudio(manifest.getParentDirectory().getChildFile(path), clip.audio, clip.sampleRate, 32, true);

    auto* entry = new juce::DynamicObject();
    entry->setProperty("clip_id", id);
    entry->setProperty("clip_path", path);
    entry->setProperty("is_loop", clip.isLoop);
    if (clip.name.isNotEmpty())
        entry->setProperty("name", clip.name);
    return entry;
}

juce::var padEntry(const SamplerPackage& package, const PadAssignment& pad)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty("pad_index", pad.padIndex);
    entry->setProperty("note", pad.note);
    entry->setProperty("midi_channel", pad.midiChannel);
    entry->setProperty("clip_id", clipIdOf(package, pad.clipIndex));
    entry->setProperty("name", pad.name);
    entry->setProperty("color", "#" + pad.colour.toDisplayString(false).toLowerCase());
    entry->setProperty("playback_mode", pad.playbackMode);
    entry->setProperty("empty", false);
    return entry;
}

juce::var bankEntry(const SamplerPackage& package, int bankIndex)
{
    juce::Array<juce::var> pads;
    for (const auto& pad : package.banks[static_cast<size_t>(bankIndex)].pads)
        if (!pad.empty)
            pads.add(padEntry(package, pad));
    auto* entry = new juce::DynamicObject();
    entry->setProperty("index", bankIndex);
    if (package.banks[static_cast<size_t>(bankIndex)].name.isNotEmpty())
        entry->setProperty("name", package.banks[static_cast<size_t>(bankIndex)].name);
    entry->setProperty("pads", pads);
    return entry;
}
} // namespace

juce::File writePackage(const juce::File& manifest, const SamplerPackage& package)
{
    juce::Array<juce::var> clips, banks;
    for (int c = 0; c < static_cast<int>(package.clips.size()); ++c)
        clips.add(clipEntry(package, c, manifest));
    for (int b = 0; b < static_cast<int>(package.banks.size()); ++b)
        banks.add(bankEntry(package, b));

    auto* root = new juce::DynamicObject();
    root->setProperty("song_title", package.songTitle);
    root->setProperty("bpm", package.bpm);
    root->setProperty("time_signature", package.timeSignature);
    root->setProperty("target_sr", package.targetSampleRate);
    root->setProperty("clips", clips);
    root->setProperty("banks", banks);
    writeText(manifest, juce::JSON::toString(juce::var(root)));
    return manifest;
}

std::vector<std::vector<float>> ramp(int length, float peak, int channelCount)
{
    std::vector<float> samples(static_cast<size_t>(length));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = peak * static_cast<float>(i) / static_cast<float>(length);
    return std::vector<std::vector<float>>(static_cast<size_t>(channelCount), samples);
}

juce::File writeSingleClipPackage(const juce::File& manifest, const std::vector<std::vector<float>>& channels)
{
    auto package =
        TestPackages::singlePadPackage(TestPackages::makeClip(channels), juce::Colour(0xffff735du));
    package.songTitle = "Disk Song";
    package.banks.front().pads[0].name = "Kick";
    return writePackage(manifest, package);
}

juce::String singleClipManifest(const juce::String& clipPath, const juce::String& extraPadKeys)
{
    return R"({"song_title": "Disk Song", "bpm": 120.0, "time_signature": "4/4", "target_sr": 48000,
  "clips": [{"clip_id": "clip_a", "name": "Kick", "kind": "one_shot", "clip_path": ")" +
           clipPath + R"("}],
  "banks": [{"index": 0, "name": "Bank A", "pads": [{"pad_index": 0, "note": 36, "midi_channel": 1,
     "clip_id": "clip_a", "name": "Kick", "color": "#ff735d", "empty": false)" +
           extraPadKeys + R"(}]}]})";
}

LoadedPackage loadManifest(const juce::File& manifest)
{
    SamplerPackageLoader loader;
    loader.registerBasicFormats();
    LoadedPackage result;
    result.ok = loader.loadPackageManifest(manifest, result.package, result.error);
    return result;
}

void writeText(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    if (!file.replaceWithText(text))
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
}

juce::File writeScript(const juce::File& file, const juce::String& body, bool executable)
{
    file.getParentDirectory().createDirectory();
    if (!file.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n") ||
        !file.setExecutePermission(executable))
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
    return file;
}

RunResult runProgram(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command))
        return {};
    RunResult result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    result.exitCode = static_cast<int>(process.getExitCode());
    return result;
}
} // namespace TestPackageFiles
