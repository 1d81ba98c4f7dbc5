#pragma once

#include "BlockDriver.h"
#include "PluginProcessor.h"

// Bounces a MIDI performance through the processor without a host, block by block, with every
// event delivered at its exact sample.
namespace OfflineRender
{
using TimedMessage = BlockDriver::TimedMessage;
using Result = BlockDriver::Rendered;

// Channel events of every track, in time order, at sample positions of the given rate. Meta events
// (tempo, names) are not sent.
std::vector<TimedMessage> readPerformance(const juce::File& midiFile, double sampleRate);

// Renders `totalSamples` stereo samples; events at or beyond the end are not delivered.
Result render(TavrinSamplerAudioProcessor& processor, const std::vector<TimedMessage>& events,
              double sampleRate, int blockSize, juce::int64 totalSamples);

bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
bool writeMidiFile(const juce::File& file, const std::vector<TimedMessage>& messages, double sampleRate);
} // namespace OfflineRender
