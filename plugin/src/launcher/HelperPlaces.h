#pragma once

#include <juce_core/juce_core.h>

// Where the plug-in looks for the ferrow helper that turns a song folder into a package.
namespace HelperPlaces
{
// Installed copies are tried in order and the first file wins (a folder is never a helper). The
// development helper is the fallback when none of them exists.
struct Places
{
    juce::Array<juce::File> installed;
    juce::File development;
};

// This platform's install locations, then the ferrow built beside this plug-in. On Linux:
// <prefix>/lib/tavrin-sampler/ferrow for /usr/local and /usr, then ferrow on the PATH.
Places defaultPlaces();

// The first executable file called `name` in the colon-separated folders of `searchPath`, as a
// command search would find it, or an invalid File when there is none. Empty and relative entries
// are skipped so that the host's working folder never decides which program runs.
juce::File findOnSearchPath(const juce::String& name, const juce::String& searchPath);

bool isExecutableFile(const juce::File& file);
} // namespace HelperPlaces
