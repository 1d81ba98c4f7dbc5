#pragma once

#include "package/SamplerPackage.h"

#include <juce_audio_basics/juce_audio_basics.h>

// How pad LED states are addressed to the controller on the plug-in's MIDI output. The values are
// saved in the host project, so they must not be renumbered.
enum class ControllerProfile : int
{
    generic8x8 = 0,
    abletonPush = 1,
    launchpadX = 2,
};

namespace ControllerFeedback
{
constexpr int numProfiles = 3;

juce::String getProfileName(ControllerProfile profile);

// Palette velocity a note-on controller shows for an unlit, non-empty pad of this colour.
int paletteIndexForColour(juce::Colour colour);

// The single message that shows one pad's state on the controller.
juce::MidiMessage makePadStateMessage(ControllerProfile profile, const PadAssignment& pad, bool lit);

// Appends that message at sample position 0; allocates nothing while the buffer has room.
void addPadState(juce::MidiBuffer& buffer, ControllerProfile profile, const PadAssignment& pad, bool lit);
} // namespace ControllerFeedback
