#pragma once

#include "engine/SamplerEngine.h"

// What the plug-in fuzzers share: a small real package on disk and a short performance that plays
// whatever a fuzzed input left loaded.
namespace FuzzPackage
{
// The folder "fuzz-package" in the working folder, holding two clips (a mono 16-bit and a stereo
// float WAV) and the manifest below; written on first use. Fuzzed state refers to it by the
// relative path "fuzz-package/tavrin_sampler_manifest.json".
juce::File packageFolder();
juce::File manifestFile();

// A manifest in the format ferrow writes: two clips, one bank, a one-shot and a loop pad.
juce::String wellFormedManifest();

// A low sample rate, so that a launch grid point passes within a few blocks.
constexpr double sampleRate = 8000.0;
constexpr int blockSize = 512;

void prepare(SamplerEngine& engine);

// Presses every note the current bank's pads use (as MIDI carries them, 0..127), lets the launch
// grid fire, releases them and plays on.
void playEveryPad(SamplerEngine& engine);
} // namespace FuzzPackage
