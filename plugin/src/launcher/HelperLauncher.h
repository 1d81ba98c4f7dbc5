#pragma once

#include "launcher/HelperPlaces.h"

// Runs the ferrow helper on a song folder and waits for the package it leaves behind. The
// processor's runSamplerExportForFolder uses the real places; tests hand in their own.
namespace HelperLauncher
{
// Runs "<helper> export-sampler <songFolder> --process-first" directly (no shell) with the helper
// chosen from `places`, reads its combined output while it runs and waits for it without a time
// limit. True when it ended with status 0 and a manifest can be found for the folder; otherwise
// `error` holds the message for the status line and is left alone on success. A helper ended by a
// signal has no exit status and counts as 0.
bool runSamplerExport(const juce::File& songFolder, const HelperPlaces::Places& places, juce::String& error);

// The manifest to load for a picked file or folder: a file is taken as it is; a folder gives its own
// manifest, else the one the helper writes inside a song folder, else the folder itself.
juce::File resolveManifestForSource(const juce::File& source);

// "Sampler export failed (<status>): " followed by the first 800 characters of the output with
// white space trimmed from both ends.
juce::String exportFailedMessage(int exitStatus, const juce::String& output);
} // namespace HelperLauncher
