#pragma once

#include "state/PresetSlot.h"

#include <juce_core/juce_core.h>

// The JSON forms of the saved state's parts: MIDI assignments, hardware controls and preset slots.
// Readers are lenient: a missing or mistyped value reads as zero, false or empty text, numbers are
// clamped to their range, and unknown controls are passed over.
namespace StateJson
{
// "kind" ("none", "cc" or "note"), "channel" and "number", set on `object`.
void addMidiAssignment(juce::DynamicObject& object, const MidiAssignment& assignment);
// Channel clamped to 1..16, number to -1..127; anything but an object reads as no assignment.
MidiAssignment midiAssignmentFrom(const juce::var& value);

// An array of {"id", "value", "assignment"} objects.
juce::var controlsToJson(const std::vector<HardwareControl>& controls);
// Sets value (clamped to 0..1) and assignment of the first control of each listed id.
void applyControls(std::vector<HardwareControl>& controls, const juce::var& controlObjects);

juce::var presetToJson(const PresetSlot& slot);
// Controls the preset does not name keep the values of `currentControls`.
PresetSlot presetFrom(const juce::var& value, const std::vector<HardwareControl>& currentControls);
} // namespace StateJson
