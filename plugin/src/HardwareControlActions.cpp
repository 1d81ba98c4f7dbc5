// The processor's side of the on-screen control panel: moving a control sends its MIDI to the host.
#include "PluginProcessor.h"

void TavrinSamplerAudioProcessor::initialiseHardwareControls()
{
    hardwareControls = HardwareControls::makeDefaultControls();
}

// Returns the first control with this id, or null if there is none. The pointer leads into
// hardwareControls, so the caller must hold processorLock for as long as it uses it, and it must
// not be kept once initialiseHardwareControls replaces the list.
HardwareControl* TavrinSamplerAudioProcessor::findControlLocked(const juce::String& controlId)
{
    const auto found =
        std::find_if(hardwareControls.begin(), hardwareControls.end(),
                     [&controlId](const HardwareControl& control) { return control.id == controlId; });
    return found == hardwareControls.end() ? nullptr : &*found;
}

void TavrinSamplerAudioProcessor::touchHardwareControl(const juce::String& controlId)
{
    const juce::ScopedLock lock(processorLock);
    const auto* control = findControlLocked(controlId);
    // Outside learn mode a touch changes nothing, not even the status message.
    if (!midiLearnActive || control == nullptr)
        return;
    // Sharing the control's own id means the audio thread, clearing it once learned, frees nothing.
    learnTargetId = control->id;
    statusMessage = "Learn: send MIDI to " + controlId;
}

void TavrinSamplerAudioProcessor::setHardwareControlValue(const juce::String& controlId, float value)
{
    const juce::ScopedLock lock(processorLock);
    auto* control = findControlLocked(controlId);
    if (control == nullptr)
        return;
    // Values outside 0 to 1 are clamped, so 1.3 is stored as 1.
    control->value = juce::jlimit(0.0f, 1.0f, value);
    // In learn mode the control still takes its new value, but no MIDI is queued for it.
    if (!midiLearnActive)
        sendHardwareControlLocked(*control);
}

void TavrinSamplerAudioProcessor::setMomentaryControl(const juce::String& controlId, bool down)
{
    const juce::ScopedLock lock(processorLock);
    auto* control = findControlLocked(controlId);
    if (control == nullptr)
        return;
    control->value = down ? 1.0f : 0.0f;
    if (!midiLearnActive)
        sendHardwareControlLocked(*control);
}

void TavrinSamplerAudioProcessor::sendHardwareControlLocked(const HardwareControl& control)
{
    // makeControlMessage may yield no message, and then nothing is queued.
    if (const auto message = HardwareControls::makeControlMessage(control))
        feedbackQueue.addEvent(*message, 0);
}

void TavrinSamplerAudioProcessor::triggerTransportCommand(int index)
{
    // Checked before the lock is taken, so an index out of range neither waits nor changes the
    // status message.
    if (index < 0 || index >= HardwareControls::numTransportCommands)
        return;
    const juce::ScopedLock lock(processorLock);
    // Sent whether or not learn mode is active, unlike the control values above.
    feedbackQueue.addEvent(HardwareControls::makeTransportMessage(index), 0);
    statusMessage = HardwareControls::getTransportName(index) + " command sent";
}
