#pragma once

#include <juce_core/juce_core.h>

// The package a restored project names, kept as the project gave it. Saving again writes this text,
// not a path worked out from it, and while the package cannot be found its bank is kept as well, so
// a project opened with the drive unplugged loses nothing and finds the package once it is back.
struct RestoredManifest
{
    juce::String pathAsGiven;
    int bank = 0;
    bool missing = false;
};
