#pragma once

#include "launcher/HelperPlaces.h"

#include <functional>

// Runs the ferrow helper on a song folder and waits for the package it leaves behind. A picked
// folder is exported with this platform's places (PickedSource.cpp); tests hand in their own.
namespace HelperLauncher
{
// Called with each progress line of the helper as it arrives, on the thread that runs the export.
using ProgressCallback = std::function<void(const juce::String& progressLine)>;

// Runs "<helper> export-sampler <songFolder> --process-first" directly (no shell) with the helper
// chosen from `places`, reads its combined output line by line while it runs and waits for it
// without a time limit. True when it ended with status 0 and wrote a manifest for the folder;
// otherwise `error` holds the message for the status line and is left alone on success. A helper
// ended by a signal has no exit status and counts as 0. A manifest that was already there before
// the run and is still the same file afterwards is a package of an earlier export, not a result:
// the run then fails with a message that says so.
bool runSamplerExport(const juce::File& songFolder, const HelperPlaces::Places& places, juce::String& error,
                      const ProgressCallback& onProgress = {});

// The manifest to load for a picked file or folder: a file is taken as it is; a folder gives its own
// manifest, else the one the helper writes inside a song folder, else the folder itself.
juce::File resolveManifestForSource(const juce::File& source);

// "Sampler export failed (<status>): " followed by what the helper said: its "Error: " lines when
// it printed any (they name the cause, while the lines before them are only progress), else its
// whole output; white space trimmed from both ends and cut after 800 characters.
juce::String exportFailedMessage(int exitStatus, const juce::String& output);

// The text the status line shows for one line of the helper's output while it runs, or an empty
// text for a line that is no progress report. The helper announces each step with a line that
// ends in "...", such as "Step 3: Detecting BPM..." or "  Running detect-sections...".
juce::String progressText(const juce::String& outputLine);
} // namespace HelperLauncher
