#pragma once

#include "ProcessorDriver.h"

// Packages on disk, written by the tests into a temporary folder that is removed afterwards.
namespace TestPackageFiles
{
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    juce::File file(const juce::String& relativePath) const { return folder.getChildFile(relativePath); }
    const juce::File& path() const { return folder; }

private:
    juce::File folder;
};

// Writes audio through JUCE's own writer for the file's extension (.wav, .aiff, .flac, .ogg).
void writeAudio(const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                int bitsPerSample, bool floatingPoint = false);

void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                int bitsPerSample, bool floatingPoint = false);

// Writes `package` as a package on disk: each clip as a 32-bit float WAV at its own rate, and the
// manifest with the song, the clips and every bank's loaded pads. A clip with a `clipFile` is written
// there and named by its full path; any other goes to clips/<clip id>.wav beside the manifest (a
// clip without an id gets "c" and its index). Returns `manifest`.
juce::File writePackage(const juce::File& manifest, const SamplerPackage& package);

// The song "Disk Song" whose pad 0 (note 36, "Kick") plays one clip of `channels` at 48 kHz,
// written with writePackage. Returns `manifest`.
juce::File writeSingleClipPackage(const juce::File& manifest,
                                  const std::vector<std::vector<float>>& channels);

// A mono clip of `length` samples holding a ramp from 0 towards `peak`.
std::vector<std::vector<float>> ramp(int length, float peak = 0.5f, int channelCount = 1);

// One clip and one bank in which pad 0 (note 36) plays it; `clipPath` is written as given.
juce::String singleClipManifest(const juce::String& clipPath, const juce::String& extraPadKeys = {});

void writeText(const juce::File& file, const juce::String& text);

// What a fresh loader with the basic formats makes of a manifest: the package, or the error.
struct LoadedPackage
{
    bool ok = false;
    SamplerPackage package;
    juce::String error;
};
LoadedPackage loadManifest(const juce::File& manifest);

// A /bin/sh script running `body`, with Unix line ends (a carriage return after the interpreter's
// name would make it unknown); executable unless asked otherwise.
juce::File writeScript(const juce::File& file, const juce::String& body, bool executable = true);

// A program run to its end (at most two minutes) with its standard output and error combined.
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};
RunResult runProgram(const juce::StringArray& command);
} // namespace TestPackageFiles
