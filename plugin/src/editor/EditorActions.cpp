#include "editor/EditorActions.h"

#include "editor/EditorTexts.h"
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
    processor.withEngine(
        [](SamplerEngine& engine)
        {
            engine.setMidiLearn(!engine.isMidiLearnActive());
            engine.setStatus(engine.isMidiLearnActive() ? "Learn: touch a control" : "MIDI learn off");
        });
}

int stepBank(TavrinSamplerAudioProcessor& processor, int direction, int selectedPad)
{
    return processor.withEngine(
        [direction, selectedPad](SamplerEngine& engine)
        {
            const auto count = static_cast<int>(engine.getPackage().banks.size());
            if (count == 0)
                return selectedPad;
            engine.setCurrentBank(((engine.getCurrentBank() + direction) % count + count) % count);
            engine.queueBankFeedback();

            const auto holdsClip = [&engine](int pad)
            {
                const auto* assignment = engine.getPad(pad);
                return assignment != nullptr && !assignment->empty;
            };
            if (holdsClip(selectedPad))
                return selectedPad;
            for (int pad = 0; pad < PadBank::numPads; ++pad)
                if (holdsClip(pad))
                    return pad;
            return selectedPad;
        });
}

void stepControllerProfile(TavrinSamplerAudioProcessor& processor)
{
    processor.withEngine(
        [](SamplerEngine& engine)
        {
            engine.setControllerProfile(nextControllerProfile(engine.getControllerProfile()));
            engine.setStatus("Controller profile: " +
                             ControllerFeedback::getProfileName(engine.getControllerProfile()));
            engine.queueBankFeedback();
        });
}

void stepLaunchQuantization(TavrinSamplerAudioProcessor& processor)
{
    processor.withEngine(
        [](SamplerEngine& engine)
        {
            engine.setLaunchQuantization(LaunchGrid::nextQuantization(engine.getLaunchQuantizationBeats()));
            engine.setStatus("Pad launch: " +
                             LaunchGrid::quantizationName(engine.getLaunchQuantizationBeats()));
        });
}

void toggleTriggerMode(TavrinSamplerAudioProcessor& processor)
{
    processor.withEngine(
        [](SamplerEngine& engine)
        {
            engine.setStutterMode(!engine.isStutterMode());
            engine.setStatus(engine.isStutterMode() ? "Stutter mode" : "Trigger mode");
        });
}

void chooseLoopMode(TavrinSamplerAudioProcessor& processor, int segment)
{
    processor.withEngine(
        [segment](SamplerEngine& engine)
        {
            engine.setLoopMode(segment == 0 ? SamplerEngine::LoopMode::holdToLoop
                                            : SamplerEngine::LoopMode::toggle);
            engine.setStatus("Loops: " + EditorTexts::loopModeName(segment));
        });
}

void chooseSyncMode(TavrinSamplerAudioProcessor& processor, int segment)
{
    processor.withEngine(
        [segment](SamplerEngine& engine)
        {
            engine.setSyncMode(segment == 0 ? SyncMode::host : SyncMode::internal);
            engine.setStatus("Sync: " + EditorTexts::syncModeName(segment));
        });
}

void chooseStretchMode(TavrinSamplerAudioProcessor& processor, int segment)
{
    processor.withEngine(
        [segment](SamplerEngine& engine)
        {
            engine.setStretchMode(StretchModes::all[static_cast<size_t>(segment)]);
            engine.setStatus("Stretch: " + EditorTexts::stretchModeName(segment));
        });
}

void resendPadLeds(TavrinSamplerAudioProcessor& processor)
{
    processor.withEngine([](SamplerEngine& engine) { engine.queueBankFeedback(); });
}

juce::File fileChooserStart(const juce::File& loadedManifest, const juce::File& home)
{
    if (loadedManifest.getFullPathName().isEmpty())
        return home;
    const auto package = loadedManifest.getParentDirectory();
    const auto inSongFolder =
        package.getFileName() == "sampler" && package.getParentDirectory().getFileName() == "processed";
    const auto picked = inSongFolder ? package.getParentDirectory().getParentDirectory() : package;
    const auto start = picked.getParentDirectory();
    return start.isDirectory() ? start : home;
}

void releasePresetSlot(TavrinSamplerAudioProcessor& processor, int slot, bool longPress)
{
    const auto slotNumber = juce::jlimit(0, TavrinSamplerAudioProcessor::numPresetSlots - 1, slot) + 1;
    if (processor.getPresetSlot(slotNumber).saved && !longPress)
        processor.recallPresetSlot(slotNumber);
    else
        processor.savePresetSlot(slotNumber);
}
} // namespace EditorActions
