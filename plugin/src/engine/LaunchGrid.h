#pragma once

#include "package/SamplerPackage.h"

// The musical grid that pad starts snap to on the plug-in's own clock: counted from its sample
// clock at the package tempo, a bar lasting the package's beats per bar. (HostGrid counts it on the
// host's timeline.)
namespace LaunchGrid
{
// Whether a grid size is the editor's "1 bar" (4 beats), which lasts a bar of whatever meter is in
// force; any other size counts beats.
bool isWholeBar(double quantizationBeats);
// The grid size in beats of a meter with `beatsPerBar` beats.
double gridBeats(double quantizationBeats, int beatsPerBar);

// Seconds per beat of a package tempo; a tempo that is not positive falls back to 120 BPM.
double secondsPerBeat(double bpm);

// Grid period in samples, never less than one sample.
juce::int64 quantumSamples(double sampleRate, double quantizationBeats, double bpm);

// The first grid point strictly after the reference sample.
juce::int64 nextGridPoint(juce::int64 referenceSample, juce::int64 quantum);

// How long a pad must be held to count as a long press: two beats, or one second without a tempo.
juce::int64 longPressSamples(double sampleRate, double bpm);

// "1/16" ... "1 bar" for the grid sizes the editor steps through; anything else reads as a bar.
juce::String quantizationName(double quantizationBeats);

// "Stutter" or "Trigger", the same text each time, not a copy: the editor shows it on every frame.
juce::String triggerModeName(bool stutter);

// The grid size after the given one, wrapping from a bar (or an unknown size) back to 1/16.
double nextQuantization(double quantizationBeats);

// Pads of one colour share a loop group; its key is the ARGB value in lowercase hexadecimal.
juce::String loopGroupKey(const PadAssignment& pad);

// A loop-like pad loops when long-pressed and queues behind its group's playing loop.
bool isLoopLike(const PadAssignment& pad, const PadClip& clip);
} // namespace LaunchGrid
