#pragma once

#include <juce_core/juce_core.h>

// The words the editor shows, derived from processor values.
namespace EditorTexts
{
// Tempo with one decimal, halves away from zero, and no trailing ".0": 120, 120.5, 127.3.
juce::String tempoText(double bpm);
// The tempo cell: its label names the sync setting, its value the package tempo and, while the
// grid follows the host, the host tempo beside it ("87 / 124").
juce::String tempoLabel(const juce::String& syncName);
juce::String tempoValue(double packageBpm, double hostBpm);

// "2/4": the 1-based current bank of at least one.
juce::String bankText(int bankIndex, int bankCount);

// "LEARN" while learn is off, "TOUCH" while it waits for a control, "LISTEN" once one is chosen.
juce::String learnButtonText(bool learnActive, bool controlChosen);

// The loop setting's segments, in the order of the layout's segments: "Hold to loop", "Toggle".
juce::String loopModeName(int segment);
// The sync setting's segments: "Host", "Internal".
juce::String syncModeName(int segment);
// The stretch setting's segments: "Loops", "All clips", "Off".
juce::String stretchModeName(int segment);

// "v0.1.0": the version this plug-in was built as, the project's version.
juce::String versionText();

// What the info panel says about the pad it shows: "Load a track" before any package is loaded,
// "No clip on this pad" for an empty pad of a loaded package, else the pad's name.
juce::String padInfoText(bool packageLoaded, bool padEmpty, const juce::String& padName);

// "knob3", "fader10", "button1": the identifier of the control at a 0-based index.
juce::String controlId(const char* kind, int index);
} // namespace EditorTexts
