#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// The MIDI source bound to an on-screen control; MIDI learn replaces it.
struct MidiAssignment
{
    enum class Kind : int
    {
        none = 0,
        cc = 1,
        note = 2,
    };

    Kind kind = Kind::none;
    int channel = 1;
    int number = -1;
};

// One knob, fader or momentary button of the panel; it sends MIDI when moved and follows the MIDI
// bound to it.
struct HardwareControl
{
    juce::String id;
    juce::String label;
    float value = 0.0f;
    bool momentary = false;
    MidiAssignment assignment;
};

namespace HardwareControls
{
constexpr int numTransportCommands = 6;

// 8 knobs on CC 20-27, 10 faders on CC 30-39, 10 buttons on CC 80-89, all on channel 1; the order is
// the order in which incoming MIDI is matched.
std::vector<HardwareControl> makeDefaultControls();

// The message a control sends for its current value, if its assignment sends anything.
std::optional<juce::MidiMessage> makeControlMessage(const HardwareControl& control);

juce::String getTransportName(int index);
juce::MidiMessage makeTransportMessage(int index);
} // namespace HardwareControls
