#include "TestPackages.h"

namespace TestPackages
{
PadClip makeClip(std::vector<std::vector<float>> channels, double sampleRate)
{
    PadClip clip;
    const auto length = channels.empty() ? 0 : static_cast<int>(channels.front().size());
    clip.audio.setSize(static_cast<int>(channels.size()), length);
    for (size_t c = 0; c < channels.size(); ++c)
        for (int i = 0; i < length; ++i)
            clip.audio.setSample(static_cast<int>(c), i, channels[c][static_cast<size_t>(i)]);
    clip.sampleRate = sampleRate;
    return clip;
}

PadClip makeClip(std::initializer_list<float> left, double sampleRate)
{
    return makeClip(std::vector<std::vector<float>>{std::vector<float>(left)}, sampleRate);
}

PadClip makeConstantClip(int length, float value, int channelCount, double sampleRate)
{
    return makeClip(std::vector<std::vector<float>>(static_cast<size_t>(channelCount),
                                                    std::vector<float>(static_cast<size_t>(length), value)),
                    sampleRate);
}

SamplerPackage makePackage(double bpm)
{
    SamplerPackage package;
    package.bpm = bpm;
    package.songTitle = "Test Song";
    package.banks.emplace_back();
    return package;
}

SamplerPackage singlePadPackage(PadClip clip, juce::Colour colour)
{
    auto package = makePackage();
    package.clips.push_back(std::move(clip));
    addPad(package, 0, 0, colour);
    return package;
}

PadAssignment& addPad(SamplerPackage& package, int padIndex, int clipIndex, juce::Colour colour,
                      const juce::String& name)
{
    auto& pad = package.banks.front().pads[static_cast<size_t>(padIndex)];
    pad.clipIndex = clipIndex;
    pad.empty = false;
    pad.note = 36 + padIndex;
    pad.colour = colour;
    pad.name = name.isEmpty() ? "Pad " + juce::String(padIndex) : name;
    return pad;
}

Rendered renderBlock(const BlockRenderer& renderer, int channels, int numSamples,
                     const juce::MidiBuffer& midi)
{
    Rendered result;
    result.audio.setSize(channels, numSamples);
    auto midiCopy = midi;
    renderer(result.audio, midiCopy);
    for (const auto metadata : midiCopy)
    {
        result.midiOut.push_back(metadata.getMessage());
        result.midiOutPositions.push_back(metadata.samplePosition);
    }
    return result;
}

Rendered renderBlocks(const BlockRenderer& renderer, int channels, juce::int64 firstSample, int numSamples,
                      int blockSize, const TimedEvents& events)
{
    auto played = BlockDriver::render(renderer, channels, firstSample, numSamples, blockSize, events);
    Rendered result;
    result.audio = std::move(played.audio);
    for (auto& [sample, message] : played.midiOut)
    {
        result.midiOut.push_back(std::move(message));
        result.midiOutPositions.push_back(static_cast<int>(sample));
    }
    return result;
}

juce::MidiMessage noteOn(int note, int channel, int velocity)
{
    return juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity));
}

juce::MidiMessage noteOff(int note, int channel)
{
    return juce::MidiMessage::noteOff(channel, note);
}

std::vector<juce::uint8> bytesOf(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    return {data, data + message.getRawDataSize()};
}
} // namespace TestPackages
