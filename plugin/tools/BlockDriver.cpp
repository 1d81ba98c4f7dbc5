#include "BlockDriver.h"

namespace BlockDriver
{
Rendered render(const BlockRenderer& renderer, int channels, juce::int64 firstSample, int numSamples,
                int blockSize, std::vector<TimedMessage> events)
{
    jassert(blockSize > 0);
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.sample < b.sample; });
    auto next =
        std::lower_bound(events.begin(), events.end(), firstSample,
                         [](const TimedMessage& event, juce::int64 sample) { return event.sample < sample; });

    Rendered result;
    result.audio.setSize(channels, numSamples);
    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min(blockSize, numSamples - start);
        const auto blockStart = firstSample + start;
        block.setSize(channels, length, false, false, true);
        midi.clear();
        for (; next != events.end() && next->sample < blockStart + length; ++next)
            midi.addEvent(next->message, static_cast<int>(next->sample - blockStart));

        renderer(block, midi);

        for (int c = 0; c < channels; ++c)
            result.audio.copyFrom(c, start, block, c, 0, length);
        for (const auto metadata : midi)
            result.midiOut.push_back({start + metadata.samplePosition, metadata.getMessage()});
    }
    return result;
}
} // namespace BlockDriver
