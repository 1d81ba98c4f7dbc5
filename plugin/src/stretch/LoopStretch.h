#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Time-stretching with Rubber Band, pitch kept: a loop played at another tempo.
namespace LoopStretch
{
// The length in samples of a clip of `length` samples stretched by `timeRatio`; at least 1.
int stretchedLength(int length, double timeRatio);

// The clip `timeRatio` times as long (2 = twice as long), exactly `stretchedLength` samples, with
// as many channels. Runs Rubber Band's offline mode over the whole clip; for a background thread.
juce::AudioBuffer<float> stretch(const juce::AudioBuffer<float>& clip, double sampleRate, double timeRatio);
} // namespace LoopStretch
