#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Where the host's timeline stands at the first sample of a block, when the host is playing and
// says where: the position and bar start in quarter notes (PPQ), the tempo and the meter.
struct HostPosition
{
    double ppq = 0.0;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    double barStartPpq = 0.0;
};

// Whether pad starts snap to the host's bars or to the plug-in's own clock.
enum class SyncMode
{
    host,
    internal
};

// The launch grid on the host's timeline: grid points counted from each of the host's bar lines,
// in the host's beats and meter.
namespace HostGrid
{
// The host's position when it is playing with a musical position and a tempo; nothing otherwise
// (stopped, no play head, no PPQ). A missing meter reads as 4/4, a missing bar start as bars of
// that meter counted from PPQ 0.
std::optional<HostPosition> playingPosition(const juce::AudioPlayHead::PositionInfo& info);
std::optional<HostPosition> playingPosition(juce::AudioPlayHead* playHead);

double samplesPerQuarter(double sampleRate, double bpm);
// A beat of the meter (a quarter in 3/4, an eighth in 6/8) and a bar, in quarter notes.
double beatLength(const HostPosition& position);
double barLength(const HostPosition& position);
// The grid period in quarter notes: a bar for the "1 bar" size, otherwise that many host beats.
double gridLength(const HostPosition& position, double quantizationBeats);
// The start of the host bar that holds `ppq`.
double barStartAt(const HostPosition& position, double ppq);
// The first grid point after `ppq` (a point within `tolerance` of it counts as passed). Within a
// bar the points fall every `gridLength`; the next bar line always is one.
double nextGridPoint(const HostPosition& position, double quantizationBeats, double ppq, double tolerance);

// "Host" or "Internal"; and back, anything unknown reading as Host.
juce::String syncName(SyncMode mode);
SyncMode syncFromName(const juce::String& text);
} // namespace HostGrid
