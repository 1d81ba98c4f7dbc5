#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// A host's transport for playing the plug-in without a host: a play head whose timeline starts at
// a PPQ position, runs at a tempo that may change at given moments, jumps where it is told and has
// bars of a fixed meter counted from PPQ 0. It answers for the sample the player's clock stands at,
// which is the first sample of the block being played.
class HostTransport : public juce::AudioPlayHead
{
public:
    using Clock = std::function<juce::int64()>;

    HostTransport(double sampleRate, double bpm, int numerator, int denominator, double startPpq,
                  Clock clock);

    // From `sample` on the tempo is `bpm`. Changes and jumps are given in time order.
    void changeTempoAt(juce::int64 sample, double bpm);
    // At `sample` the timeline continues from `ppq`, as when a host loops or the user moves the
    // play position.
    void jumpAt(juce::int64 sample, double ppq);
    void setPlaying(bool playing) noexcept { isPlaying = playing; }

    double ppqAt(juce::int64 sample) const;
    double bpmAt(juce::int64 sample) const;
    // The sample at which the timeline reaches `ppq`, after the last jump before it.
    double sampleAtPpq(double ppq) const;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    struct Segment
    {
        juce::int64 fromSample = 0;
        double ppq = 0.0;
        double bpm = 120.0;
    };
    const Segment& segmentAt(juce::int64 sample) const;

    double rate;
    juce::AudioPlayHead::TimeSignature meter;
    Clock clock;
    std::vector<Segment> segments;
    bool isPlaying = true;
};
