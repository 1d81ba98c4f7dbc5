#pragma once

#include "PluginProcessor.h"
#include "launcher/HelperPlaces.h"

// Loads what the user picked: a song folder is exported by the ferrow helper first, then its
// package is loaded; any other path is handed to loadPackage as it is. Blocks for as long as the
// helper runs, so call it from a background thread. Sets the processor's status text: the helper's
// progress while it runs, then the result. Whatever fails, the loaded package stays.
void loadPickedSource(TavrinSamplerAudioProcessor& processor, const juce::File& source);
// The same with the helper chosen from the given places instead of this platform's own.
void loadPickedSource(TavrinSamplerAudioProcessor& processor, const juce::File& source,
                      const HelperPlaces::Places& helperPlaces);
