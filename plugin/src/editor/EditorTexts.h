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

// "knob3", "fader10", "button1": the identifier of the control at a 0-based index.
juce::String controlId(const char* kind, int index);
} // namespace EditorTexts
