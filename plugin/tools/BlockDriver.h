#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// Plays a renderer block by block, the way a host does: every MIDI event arrives in the block that
// holds its sample, at its exact position, and what the renderer sends out is kept with the sample
// it left at. The offline renderer, the snapshot tool, the tests and the benchmarks all play the
// plug-in through this one loop, so a bounce and a test hear the same thing.
namespace BlockDriver
{
struct TimedMessage
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// Whatever plays one block: writes every sample of the buffer (which still holds the previous
// block) and replaces the MIDI by what it sends out.
using BlockRenderer = std::function<void(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)>;

struct Rendered
{
    juce::AudioBuffer<float> audio;
    // Positions count from the first rendered sample.
    std::vector<TimedMessage> midiOut;
};

// Renders `numSamples` samples of `channels` channels in blocks of `blockSize`, the last one
// shorter when needed. The renderer's clock stands at `firstSample` when the render begins, and
// `events` (in any order; equal samples keep their order) are at samples of that clock. Events
// before `firstSample` or at or beyond the end are not delivered.
Rendered render(const BlockRenderer& renderer, int channels, juce::int64 firstSample, int numSamples,
                int blockSize, std::vector<TimedMessage> events);
} // namespace BlockDriver
