#pragma once

#include "PluginProcessor.h"

// Loads what the user picked: a song folder is exported by the ferrow helper first, then its
// package is loaded; any other path is handed to loadPackage as it is. Blocks for as long as the
// helper runs, so call it from a background thread. Sets the processor's status text.
void loadPickedSource(TavrinSamplerAudioProcessor& processor, const juce::File& source);
