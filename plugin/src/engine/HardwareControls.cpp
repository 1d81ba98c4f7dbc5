#include "engine/HardwareControls.h"

namespace HardwareControls
{
namespace
{
// MIDI Machine Control commands of Play, Stop and Record (strobe); Arm, Mute and Solo are control
// changes 117-119.
constexpr juce::uint8 mmcCommands[] = {0x02, 0x01, 0x06};
constexpr const char* transportNames[] = {"Play", "Stop", "Record", "Arm", "Mute", "Solo"};
constexpr int firstTransportController = 117;

void addControl(std::vector<HardwareControl>& controls, const juce::String& id, const juce::String& label,
                bool momentary, int controllerNumber, float initialValue)
{
    HardwareControl control;
    control.id = id;
    control.label = label;
    control.value = initialValue;
    control.momentary = momentary;
    control.assignment = {MidiAssignment::Kind::cc, 1, controllerNumber};
    controls.push_back(control);
}
} // namespace

std::vector<HardwareControl> makeDefaultControls()
{
    std::vector<HardwareControl> controls;
    for (int n = 1; n <= 8; ++n)
        addControl(controls, "knob" + juce::String(n), "K" + juce::String(n), false, 19 + n, 0.5f);
    for (int n = 1; n <= 10; ++n)
        addControl(controls, "fader" + juce::String(n), "F" + juce::String(n), false, 29 + n, 0.35f);
    for (int n = 1; n <= 10; ++n)
        addControl(controls, "button" + juce::String(n), "B" + juce::String(n), true, 79 + n, 0.0f);
    return controls;
}

std::optional<juce::MidiMessage> makeControlMessage(const HardwareControl& control)
{
    const auto& assignment = control.assignment;
    if (assignment.kind == MidiAssignment::Kind::none || assignment.number < 0)
        return std::nullopt;

    const auto nibble = juce::jlimit(1, 16, assignment.channel) - 1;
    const auto number = assignment.number & 0x7f;
    const auto scaled = std::min(127, static_cast<int>(std::round(control.value * 127.0f)));

    if (assignment.kind == MidiAssignment::Kind::cc)
        return juce::MidiMessage(0xb0 | nibble, number, std::max(0, scaled));
    if (control.value > 0.0f)
        return juce::MidiMessage(0x90 | nibble, number, std::max(1, scaled));
    return juce::MidiMessage(0x80 | nibble, number, 0);
}

juce::String getTransportName(int index)
{
    return transportNames[juce::jlimit(0, numTransportCommands - 1, index)];
}

juce::MidiMessage makeTransportMessage(int index)
{
    if (index < 3)
    {
        const juce::uint8 bytes[] = {0xf0, 0x7f, 0x7f, 0x06, mmcCommands[index], 0xf7};
        return juce::MidiMessage(bytes, static_cast<int>(sizeof(bytes)));
    }
    return juce::MidiMessage(0xb0, firstTransportController + index - 3, 127);
}
} // namespace HardwareControls
