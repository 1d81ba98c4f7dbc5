#include "package/SamplerPackage.h"

#include "package/LenientJson.h"
#include "package/ParallelTasks.h"
#include "package/RiffChunks.h"
#include "package/UntrustedFiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <map>

PadBank::PadBank()
{
    for (int i = 0; i < numPads; ++i)
    {
        auto& pad = pads[static_cast<size_t>(i)];
        pad.padIndex = i;
        pad.row = i / numColumns;
        pad.column = i % numColumns;
    }
}

void SamplerPackageLoader::registerBasicFormats()
{
    formatManager.registerFormat(new juce::WavAudioFormat(), true);
    formatManager.registerFormat(new juce::AiffAudioFormat(), false);
    formatManager.registerFormat(new juce::FlacAudioFormat(), false);
    formatManager.registerFormat(new juce::OggVorbisAudioFormat(), false);
#if JUCE_MAC || JUCE_IOS
    formatManager.registerFormat(new juce::CoreAudioFormat(), false);
#endif
}

using namespace LenientJson;

juce::File SamplerPackageLoader::resolvePath(const juce::File& rootDirectory, const juce::var& value)
{
    const auto text = value.toString();
    if (text.startsWithChar('/') || text.startsWithChar('~'))
        return juce::File(text);
    return rootDirectory.getChildFile(text);
}

namespace
{
PadClip readClip(const juce::var& object, const juce::File& rootDirectory)
{
    PadClip clip;
    clip.clipId = readText(object, "clip_id");
    clip.name = readText(object, "name");
    clip.role = readText(object, "role");
    clip.kind = readText(object, "kind");
    clip.stemType = readText(object, "stem_type");
    clip.sectionLabel = readText(object, "section_label");
    clip.sourceFile = SamplerPackageLoader::resolvePath(rootDirectory, object["source_path"]);
    clip.clipFile = SamplerPackageLoader::resolvePath(rootDirectory, object["clip_path"]);
    clip.startTime = readDouble(object, "start_time");
    clip.endTime = readDouble(object, "end_time");
    clip.startBeat = readDouble(object, "start_beat");
    clip.lengthBeats = readDouble(object, "length_beats");
    clip.bpm = readDouble(object, "bpm");
    clip.confidence = static_cast<float>(readDouble(object, "confidence"));
    clip.isLoop = readBool(object, "is_loop");
    if (const auto* peaks = object["waveform"].getArray())
        for (const auto& peak : *peaks)
            clip.waveform.add(static_cast<float>(static_cast<double>(peak)));
    return clip;
}

PadAssignment readPad(const juce::var& object, const std::map<juce::String, int>& clipPositions)
{
    PadAssignment pad;
    pad.padIndex = juce::jlimit(0, PadBank::numPads - 1, readInt(object, "pad_index"));
    pad.row = readInt(object, "row");
    pad.column = readInt(object, "column");
    pad.note = readInt(object, "note");
    pad.midiChannel = readInt(object, "midi_channel");
    pad.clipId = readText(object, "clip_id");
    pad.name = readText(object, "name");
    pad.stemType = readText(object, "stem_type");
    pad.kind = readText(object, "kind");
    pad.colour = readColour(readText(object, "color"));
    pad.empty = readBool(object, "empty");
    pad.playbackMode = readText(object, "playback_mode");
    if (const auto found = clipPositions.find(pad.clipId); found != clipPositions.end())
        pad.clipIndex = found->second;
    return pad;
}

PadBank readBank(const juce::var& object, const std::map<juce::String, int>& clipPositions)
{
    PadBank bank;
    bank.index = readInt(object, "index");
    bank.name = readText(object, "name");
    bank.sectionLabel = readText(object, "section_label");
    for (const auto& padObject : objectsIn(object["pads"]))
    {
        auto pad = readPad(padObject, clipPositions);
        bank.pads[static_cast<size_t>(pad.padIndex)] = std::move(pad);
    }
    return bank;
}
} // namespace

namespace
{
// Clips are loops and one-shots: 2^28 samples (1 GB decoded, three quarters of an hour of stereo
// at 48 kHz) is far beyond any, and keeps every count within an int.
constexpr juce::int64 maxClipSamples = juce::int64{1} << 28;
// More than any surround format, and than Ogg Vorbis can carry.
constexpr unsigned int maxClipChannels = 256;

// WAV and AIFF store every sample in at least a byte, so a header claiming more samples than the
// file has bytes is lying; compressed formats are bounded by the clip size alone.
bool claimFitsFile(const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    // JUCE's WAV reader sign-extends the channel count, so a header can claim four billion.
    if (reader.numChannels == 0 || reader.numChannels > maxClipChannels)
        return false;
    const auto frames = reader.lengthInSamples;
    if (frames <= 0)
        return frames == 0;
    const auto samples = frames * static_cast<juce::int64>(reader.numChannels);
    if (frames > maxClipSamples || samples > maxClipSamples)
        return false;
    const auto format = reader.getFormatName();
    return (format != "WAV file" && format != "AIFF file") || samples <= fileBytes;
}

// JUCE's readers ask their stream for a few kilobytes at a time; a system call for each costs more
// than decoding them, so clips are read through a buffer that stays in the core's cache.
constexpr int streamBufferBytes = 1 << 17;
// Clips are decoded in pieces of this many frames, each checked while it is still in the cache.
constexpr int framesPerPiece = 1 << 14;

// The reader of the first format that claims the file's extension and can read it, as
// juce::AudioFormatManager::createReaderFor(File) chooses, but reading through a buffer.
std::unique_ptr<juce::AudioFormatReader> createBufferedReader(juce::AudioFormatManager& formats,
                                                              const juce::File& file)
{
    for (int f = 0; f < formats.getNumKnownFormats(); ++f)
    {
        auto* format = formats.getKnownFormat(f);
        if (!format->canHandleFile(file))
            continue;
        if (auto stream = file.createInputStream())
        {
            auto* buffered = new juce::BufferedInputStream(stream.release(), streamBufferBytes, true);
            // The format deletes the stream when it cannot read it.
            if (auto* reader = format->createReaderFor(buffered, true))
                return std::unique_ptr<juce::AudioFormatReader>(reader);
        }
    }
    return {};
}

// Returns how many of the samples were NaN or infinite; they become silence so that they never
// reach the host's output bus.
int silenceNonFiniteSamples(float* samples, int count)
{
    // Clips are almost always clean: a scan of the exponent bits, which vectorises, finds that at
    // memory speed. NaN and infinity are the floats whose exponent bits are all set.
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    std::uint32_t nonFinite = 0;
    for (int i = 0; i < count; ++i)
        nonFinite |= (std::bit_cast<std::uint32_t>(samples[i]) & exponentBits) == exponentBits;
    if (nonFinite == 0)
        return 0;

    int replaced = 0;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(samples[i]))
        {
            samples[i] = 0.0f;
            ++replaced;
        }
    return replaced;
}

// Decodes the whole clip into `audio`, which has its size already: a mono clip given two channels
// gets its one channel in both. Returns how many samples were silenced as non-finite.
int decodeInPieces(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& audio)
{
    int replaced = 0;
    for (int start = 0; start < audio.getNumSamples(); start += framesPerPiece)
    {
        const auto frames = std::min(framesPerPiece, audio.getNumSamples() - start);
        reader.read(&audio, start, frames, start, true, true);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            replaced += silenceNonFiniteSamples(audio.getWritePointer(channel, start), frames);
    }
    return replaced;
}
} // namespace

bool SamplerPackageLoader::readClipAudio(PadClip& clip, juce::StringArray& warnings, juce::String& error)
{
    const auto& file = clip.clipFile;
    const auto path = file.getFullPathName();
    if (path.isEmpty() || !file.existsAsFile())
    {
        error = "Missing clip audio: " + path;
        return false;
    }
    if (!UntrustedFiles::isRegularFile(file))
    {
        error = "Clip audio is not a regular file: " + path;
        return false;
    }

    if (juce::FileInputStream header(file); !header.openedOk() || !RiffChunks::sizesFitStream(header))
    {
        error = "Clip audio header claims more audio than the file holds: " + path;
        return false;
    }

    const auto reader = createBufferedReader(formatManager, file);
    if (reader == nullptr)
    {
        error = "Could not read clip audio: " + path;
        return false;
    }
    if (!claimFitsFile(*reader, file.getSize()))
    {
        error = "Clip audio header claims more audio than the file holds: " + path;
        return false;
    }

    clip.sampleRate = reader->sampleRate;
    // The voices play two channels at least: a mono clip is decoded into both.
    clip.audio.setSize(std::max(2, static_cast<int>(reader->numChannels)),
                       static_cast<int>(reader->lengthInSamples));
    if (decodeInPieces(*reader, clip.audio) > 0)
        warnings.add("Clip audio holds NaN or infinite samples, played as silence: " + path);
    return true;
}

bool SamplerPackageLoader::readAllClipAudio(SamplerPackage& loaded, juce::String& error)
{
    // Each clip decodes on its own with warnings and an error of its own; the package then reports
    // them in clip order, exactly as reading one clip after another would.
    const auto clipCount = static_cast<int>(loaded.clips.size());
    std::vector<juce::StringArray> clipWarnings(loaded.clips.size());
    std::vector<juce::String> clipErrors(loaded.clips.size());
    const auto failed = ParallelTasks::runUntilFirstFailure(
        clipCount, decodeThreadsFor(clipCount),
        [&](int c)
        {
            const auto index = static_cast<size_t>(c);
            return readClipAudio(loaded.clips[index], clipWarnings[index], clipErrors[index]);
        });
    if (failed >= 0)
    {
        error = clipErrors[static_cast<size_t>(failed)];
        return false;
    }
    for (const auto& warnings : clipWarnings)
        loaded.loaderWarnings.addArray(warnings);
    return true;
}

unsigned int SamplerPackageLoader::decodeThreadsFor(int clipCount)
{
    return ParallelTasks::threadsFor(clipCount);
}

bool SamplerPackageLoader::loadPackageManifest(const juce::File& manifestFile, SamplerPackage& package,
                                               juce::String& error)
{
    try
    {
        return readManifest(manifestFile, package, error);
    }
    catch (const std::bad_alloc&)
    {
        error = "Not enough memory to load the sampler package: " + manifestFile.getFullPathName();
        return false;
    }
}

bool SamplerPackageLoader::readManifest(const juce::File& manifestFile, SamplerPackage& package,
                                        juce::String& error)
{
    if (!manifestFile.existsAsFile())
    {
        error = "Sampler manifest does not exist: " + manifestFile.getFullPathName();
        return false;
    }

    juce::String text;
    juce::var manifest;
    if (!UntrustedFiles::readDocument(manifestFile, text, error) ||
        !UntrustedFiles::parseBoundedJson(text, manifest, error))
    {
        error = "Sampler manifest could not be read: " + error;
        return false;
    }
    if (!isJsonObject(manifest))
    {
        error = "Sampler manifest is not valid JSON.";
        return false;
    }

    SamplerPackage loaded;
    loaded.manifestFile = manifestFile;
    loaded.rootDirectory = manifestFile.getParentDirectory();
    loaded.songTitle = readText(manifest, "song_title");
    loaded.bpm = readDouble(manifest, "bpm");
    loaded.timeSignature = readText(manifest, "time_signature");
    loaded.beatsPerBar = beatsPerBarOf(loaded.timeSignature);
    loaded.targetSampleRate = readInt(manifest, "target_sr");

    for (const auto& clipObject : objectsIn(manifest["clips"]))
        loaded.clips.push_back(readClip(clipObject, loaded.rootDirectory));
    if (!readAllClipAudio(loaded, error))
        return false;

    std::map<juce::String, int> clipPositions;
    for (size_t c = 0; c < loaded.clips.size(); ++c)
        clipPositions[loaded.clips[c].clipId] = static_cast<int>(c);

    for (const auto& bankObject : objectsIn(manifest["banks"]))
        loaded.banks.push_back(readBank(bankObject, clipPositions));

    if (const auto* warnings = manifest["warnings"].getArray())
        for (const auto& warning : *warnings)
            loaded.warnings.add(warning.toString());

    if (loaded.banks.empty())
    {
        error = "Sampler manifest contains no banks.";
        return false;
    }

    package = std::move(loaded);
    return true;
}

int SamplerPackageLoader::beatsPerBarOf(const juce::String& timeSignature)
{
    for (const auto* meter : {"2/4", "3/4", "4/4"})
        if (timeSignature.trim() == meter)
            return meter[0] - '0';
    return 4;
}
