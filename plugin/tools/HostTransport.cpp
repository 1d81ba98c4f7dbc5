#include "HostTransport.h"

#include <cmath>

HostTransport::HostTransport(double sampleRate, double bpm, int numerator, int denominator, double startPpq,
                             Clock playerClock)
    : rate(sampleRate), clock(std::move(playerClock)), segments{{0, startPpq, bpm}}
{
    meter.numerator = numerator;
    meter.denominator = denominator;
}

void HostTransport::changeTempoAt(juce::int64 sample, double bpm)
{
    segments.push_back({sample, ppqAt(sample), bpm});
}

void HostTransport::jumpAt(juce::int64 sample, double ppq)
{
    segments.push_back({sample, ppq, bpmAt(sample)});
}

const HostTransport::Segment& HostTransport::segmentAt(juce::int64 sample) const
{
    auto found = segments.begin();
    for (auto it = segments.begin(); it != segments.end() && it->fromSample <= sample; ++it)
        found = it;
    return *found;
}

double HostTransport::ppqAt(juce::int64 sample) const
{
    const auto& segment = segmentAt(sample);
    return segment.ppq + static_cast<double>(sample - segment.fromSample) * segment.bpm / (60.0 * rate);
}

double HostTransport::bpmAt(juce::int64 sample) const
{
    return segmentAt(sample).bpm;
}

double HostTransport::sampleAtPpq(double ppq) const
{
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if (it->ppq <= ppq)
            return static_cast<double>(it->fromSample) + (ppq - it->ppq) * 60.0 * rate / it->bpm;
    return 0.0;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostTransport::getPosition() const
{
    const auto sample = clock();
    const auto ppq = ppqAt(sample);
    const auto barLength = meter.numerator * 4.0 / meter.denominator;

    PositionInfo info;
    info.setIsPlaying(isPlaying);
    info.setBpm(bpmAt(sample));
    info.setTimeSignature(meter);
    info.setPpqPosition(ppq);
    info.setPpqPositionOfLastBarStart(std::floor(ppq / barLength) * barLength);
    info.setTimeInSamples(sample);
    info.setTimeInSeconds(static_cast<double>(sample) / rate);
    return info;
}
