// The engine's side of the on-screen control panel: moving a control sends its MIDI to the host.
#include "engine/SamplerEngine.h"

HardwareControl* SamplerEngine::findControl(const juce::String& controlId)
{
    const auto found =
        std::find_if(hardwareControls.begin(), hardwareControls.end(),
                     [&controlId](const HardwareControl& control) { return control.id == controlId; });
    return found == hardwareControls.end() ? nullptr : &*found;
}

void SamplerEngine::touchHardwareControl(const juce::String& controlId)
{
    const auto* control = findControl(controlId);
    if (!midiLearnActive || control == nullptr)
        return;
    // Sharing the control's own id means the audio thread, clearing it once learned, frees nothing.
    learnTargetId = control->id;
    statusMessage = "Learn: send MIDI to " + controlId;
}

void SamplerEngine::setHardwareControlValue(const juce::String& controlId, float value)
{
    auto* control = findControl(controlId);
    if (control == nullptr)
        return;
    control->value = juce::jlimit(0.0f, 1.0f, value);
    if (!midiLearnActive)
        sendHardwareControl(*control);
}

void SamplerEngine::setMomentaryControl(const juce::String& controlId, bool down)
{
    auto* control = findControl(controlId);
    if (control == nullptr)
        return;
    control->value = down ? 1.0f : 0.0f;
    if (!midiLearnActive)
        sendHardwareControl(*control);
}

void SamplerEngine::sendHardwareControl(const HardwareControl& control)
{
    if (const auto message = HardwareControls::makeControlMessage(control))
        feedbackQueue.addEvent(*message, 0);
}

void SamplerEngine::triggerTransportCommand(int index)
{
    if (index < 0 || index >= HardwareControls::numTransportCommands)
        return;
    feedbackQueue.addEvent(HardwareControls::makeTransportMessage(index), 0);
    statusMessage = HardwareControls::getTransportName(index) + " command sent";
}
