#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

// One playable clip of a package, with its audio decoded fully at load time so that playback never
// touches the disk.
struct PadClip
{
    juce::String clipId;
    juce::String name;
    juce::String role;
    juce::String kind;
    juce::String stemType;
    juce::String sectionLabel;
    juce::File sourceFile;
    juce::File clipFile;
    double startTime = 0.0;
    double endTime = 0.0;
    double startBeat = 0.0;
    double lengthBeats = 0.0;
    double bpm = 120.0;
    float confidence = 0.0f;
    bool isLoop = false;
    juce::Array<float> waveform;
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

// One pad of a bank. Pads refer to their clip only by index so that a package can be moved whole.
struct PadAssignment
{
    static constexpr juce::uint32 defaultColour = 0xff2b2f35;

    int padIndex = 0;
    int row = 0;
    int column = 0;
    int note = 36;
    int midiChannel = 1;
    int clipIndex = -1;
    juce::String clipId;
    juce::String name;
    juce::String stemType;
    juce::String kind;
    juce::Colour colour{defaultColour};
    bool empty = true;
    juce::String playbackMode{"trigger"};
};

// An 8 x 8 page of pads; pad i sits at row i / 8, column i mod 8.
struct PadBank
{
    static constexpr int numPads = 64;
    static constexpr int numColumns = 8;

    PadBank();

    int index = 0;
    juce::String name;
    juce::String sectionLabel;
    std::array<PadAssignment, numPads> pads;
};

struct SamplerPackage
{
    juce::String songTitle;
    double bpm = 120.0;
    juce::String timeSignature{"4/4"};
    // The launch grid's "1 bar" on the plug-in's own clock: 2, 3 or 4 beats.
    int beatsPerBar = 4;
    int targetSampleRate = 48000;
    juce::File manifestFile;
    juce::File rootDirectory;
    std::vector<PadClip> clips;
    std::vector<PadBank> banks;
    juce::StringArray warnings;
    // What the loader itself found and mended, such as non-finite samples played as silence.
    juce::StringArray loaderWarnings;
};

// Reads package manifests and decodes their clips.
struct SamplerPackageLoader
{
    // The beats of a bar for a manifest's "time_signature": "2/4", "3/4" and "4/4" give their
    // numerator; anything else is played as 4/4.
    static int beatsPerBarOf(const juce::String& timeSignature);

    // WAV first so that it is the default format, then AIFF, FLAC, Ogg Vorbis and, on macOS, the
    // platform decoder.
    void registerBasicFormats();

    // Text starting with "/" or "~" is absolute ("~" being the home folder); anything else, the
    // empty text included, is relative to the manifest's folder.
    static juce::File resolvePath(const juce::File& rootDirectory, const juce::var& value);

    // How many threads decode the clips of a package with `clipCount` clips.
    static unsigned int decodeThreadsFor(int clipCount);

    // Reads the manifest and decodes every clip, several at a time on threads that have all
    // finished when it returns. On failure `package` is untouched and `error`
    // says why; nothing of a partly read package is kept. Only regular files are opened; manifests
    // are bounded in size and nesting, clip headers are checked against their file's size, and
    // running out of memory is an error like any other. When several clips fail, the error is the
    // first one's in the manifest's order. Several loads may run at once on one loader, as long as
    // no format is registered meanwhile.
    bool loadPackageManifest(const juce::File& manifestFile, SamplerPackage& package, juce::String& error);

    juce::AudioFormatManager formatManager;

private:
    bool readManifest(const juce::File& manifestFile, SamplerPackage& package, juce::String& error);
    bool readAllClipAudio(SamplerPackage& loaded, juce::String& error);
    // Safe to run for several clips at once: it only reads `formatManager`.
    bool readClipAudio(PadClip& clip, juce::StringArray& warnings, juce::String& error);
};
