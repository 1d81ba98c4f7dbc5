#include "stretch/LoopStretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

namespace LoopStretch
{
namespace
{
constexpr size_t chunk = 4096;
}

int stretchedLength(int length, double timeRatio)
{
    return std::max(1, static_cast<int>(std::lround(length * timeRatio)));
}

juce::AudioBuffer<float> stretch(const juce::AudioBuffer<float>& clip, double sampleRate, double timeRatio)
{
    const auto channels = clip.getNumChannels();
    const auto length = clip.getNumSamples();
    const auto target = stretchedLength(length, timeRatio);
    juce::AudioBuffer<float> out(channels, target);
    out.clear();
    if (channels == 0 || length == 0)
        return out;

    // The stretcher already works on several clips at once; Rubber Band's own thread per channel
    // would only add threads that contend for the same cores.
    RubberBand::RubberBandStretcher stretcher(static_cast<size_t>(sampleRate), static_cast<size_t>(channels),
                                              RubberBand::RubberBandStretcher::OptionProcessOffline |
                                                  RubberBand::RubberBandStretcher::OptionPitchHighQuality |
                                                  RubberBand::RubberBandStretcher::OptionThreadingNever,
                                              timeRatio);
    stretcher.setExpectedInputDuration(static_cast<size_t>(length));
    stretcher.setMaxProcessSize(chunk);

    std::vector<const float*> in(static_cast<size_t>(channels));
    // Points `in` at the chunk from `from` and says how long it is.
    auto chunkAt = [&](size_t from)
    {
        for (int c = 0; c < channels; ++c)
            in[static_cast<size_t>(c)] = clip.getReadPointer(c) + from;
        return std::min(chunk, static_cast<size_t>(length) - from);
    };
    for (size_t from = 0; from < static_cast<size_t>(length); from += chunk)
    {
        const auto count = chunkAt(from);
        stretcher.study(in.data(), count, from + count == static_cast<size_t>(length));
    }

    // Output arrives while input goes in; what lies beyond the target length is dropped and a
    // shortfall stays silent, so that every cycle of the loop lasts exactly the target.
    std::vector<float*> outPointers(static_cast<size_t>(channels));
    int written = 0;
    auto collect = [&]
    {
        for (auto available = stretcher.available(); available > 0; available = stretcher.available())
        {
            const auto room = static_cast<size_t>(std::max(0, target - written));
            if (room == 0)
            {
                // Drain into nothing: past the target length.
                juce::HeapBlock<float> scratch(static_cast<size_t>(available) *
                                               static_cast<size_t>(channels));
                for (int c = 0; c < channels; ++c)
                    outPointers[static_cast<size_t>(c)] = scratch.get() + static_cast<size_t>(c * available);
                stretcher.retrieve(outPointers.data(), static_cast<size_t>(available));
                continue;
            }
            const auto count = std::min(static_cast<size_t>(available), room);
            for (int c = 0; c < channels; ++c)
                outPointers[static_cast<size_t>(c)] = out.getWritePointer(c) + written;
            written += static_cast<int>(stretcher.retrieve(outPointers.data(), count));
        }
    };
    for (size_t from = 0; from < static_cast<size_t>(length); from += chunk)
    {
        const auto count = chunkAt(from);
        stretcher.process(in.data(), count, from + count == static_cast<size_t>(length));
        collect();
    }
    collect();
    return out;
}
} // namespace LoopStretch
