#include "editor/EditorActions.h"

#include "engine/LaunchGrid.h"

namespace EditorActions
{
ControllerProfile nextControllerProfile(ControllerProfile profile)
{
    switch (profile)
    {
    case ControllerProfile::generic8x8:
        return ControllerProfile::abletonPush;
    case ControllerProfile::abletonPush:
        return ControllerProfile::launchpadX;
    case ControllerProfile::launchpadX:
        break;
    }
    return ControllerProfile::generic8x8;
}

void toggleMidiLearn(TavrinSamplerAudioProcessor& processor)
{
    const juce::ScopedLock lock(processor.processorLock);
    processor.midiLearnActive = !processor.midiLearnActive;
    processor.learnTargetId.clear();
    processor.statusMessage = processor.midiLearnActive ? "Learn: touch a control" : "MIDI learn off";
}

void stepBank(TavrinSamplerAudioProcessor& processor, int direction)
{
    const juce::ScopedLock lock(processor.processorLock);
    const auto count = static_cast<int>(processor.package.banks.size());
    if (count == 0)
        return;
    processor.currentBank = ((processor.currentBank + direction) % count + count) % count;
    processor.queueBankFeedbackLocked();
}

void stepControllerProfile(TavrinSamplerAudioProcessor& processor)
{
    const juce::ScopedLock lock(processor.processorLock);
    processor.controllerProfile = nextControllerProfile(processor.controllerProfile);
    processor.statusMessage =
        "Controller profile: " + ControllerFeedback::getProfileName(processor.controllerProfile);
    processor.queueBankFeedbackLocked();
}

void stepLaunchQuantization(TavrinSamplerAudioProcessor& processor)
{
    const juce::ScopedLock lock(processor.processorLock);
    processor.launchQuantizationBeats = LaunchGrid::nextQuantization(processor.launchQuantizationBeats);
    processor.statusMessage =
        "Pad launch: " + LaunchGrid::quantizationName(processor.launchQuantizationBeats);
}

void toggleTriggerMode(TavrinSamplerAudioProcessor& processor)
{
    const juce::ScopedLock lock(processor.processorLock);
    processor.stutterMode = !processor.stutterMode;
    processor.statusMessage = processor.stutterMode ? "Stutter mode" : "Trigger mode";
}

void resendPadLeds(TavrinSamplerAudioProcessor& processor)
{
    const juce::ScopedLock lock(processor.processorLock);
    processor.queueBankFeedbackLocked();
}

void releasePresetSlot(TavrinSamplerAudioProcessor& processor, int slot, bool longPress)
{
    const auto index = juce::jlimit(0, TavrinSamplerAudioProcessor::numPresetSlots - 1, slot);
    bool saved = false;
    {
        const juce::ScopedLock lock(processor.processorLock);
        saved = processor.presetSlots[static_cast<size_t>(index)].saved;
    }
    if (saved && !longPress)
        processor.recallPresetSlot(index + 1);
    else
        processor.savePresetSlot(index + 1);
}

float controlValue(const TavrinSamplerAudioProcessor& processor, const juce::String& controlId)
{
    const juce::ScopedLock lock(processor.processorLock);
    return controlValueLocked(processor, controlId);
}

float controlValueLocked(const TavrinSamplerAudioProcessor& processor, const juce::String& controlId)
{
    for (const auto& control : processor.hardwareControls)
        if (control.id == controlId)
            return control.value;
    return 0.0f;
}
} // namespace EditorActions
