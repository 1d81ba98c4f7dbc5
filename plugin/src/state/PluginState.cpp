// The state saved in the host project and the five preset slots. The package is saved by its
// manifest path and reloaded on restore; its audio is never stored in the project.
#include "PluginProcessor.h"
#include "package/LenientJson.h"
#include "package/UntrustedFiles.h"
#include "state/StateJson.h"

using namespace LenientJson;

namespace
{
// A saved manifest path is absolute; anything else is taken from the working folder rather than
// handed to juce::File, which only takes absolute paths.
juce::File manifestFileFromText(const juce::String& text)
{
    return SamplerPackageLoader::resolvePath(juce::File::getCurrentWorkingDirectory(), text);
}

int clampSlot(int slotNumber)
{
    return juce::jlimit(1, TavrinSamplerAudioProcessor::numPresetSlots, slotNumber);
}
} // namespace

void TavrinSamplerAudioProcessor::addMidiAssignmentJson(juce::DynamicObject& object,
                                                        const MidiAssignment& assignment)
{
    StateJson::addMidiAssignment(object, assignment);
}

MidiAssignment TavrinSamplerAudioProcessor::midiAssignmentFromJson(const juce::var& value)
{
    return StateJson::midiAssignmentFrom(value);
}

juce::var TavrinSamplerAudioProcessor::presetToJsonLocked(const PresetSlot& slot) const
{
    return StateJson::presetToJson(slot);
}

PresetSlot TavrinSamplerAudioProcessor::presetFromJsonLocked(const juce::var& value) const
{
    return StateJson::presetFrom(value, engine.getControls());
}

void TavrinSamplerAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock(processorLock);
    juce::var document(new juce::DynamicObject());
    auto* object = document.getDynamicObject();
    object->setProperty("manifest", manifestPathToSaveLocked());
    object->setProperty("bank", bankToSaveLocked());
    object->setProperty("controller", static_cast<int>(engine.getControllerProfile()));
    object->setProperty("launchQuantizationBeats", engine.getLaunchQuantizationBeats());
    object->setProperty("stutterMode", engine.isStutterMode());
    object->setProperty("loopMode",
                        engine.getLoopMode() == SamplerEngine::LoopMode::toggle ? "toggle" : "hold");
    object->setProperty("velocityCurve", VelocityCurves::name(engine.getVelocityCurve()));
    object->setProperty("sync", HostGrid::syncName(engine.getSyncMode()));
    object->setProperty("stretch", StretchModes::name(engine.getStretchMode()));
    // Earlier versions read only this switch; they keep stretching on or off as saved.
    object->setProperty("stretchLoops", engine.getStretchMode() != StretchMode::off);
    object->setProperty("hardwareControls", StateJson::controlsToJson(engine.getControls()));
    juce::Array<juce::var> presets;
    for (const auto& slot : presetSlots)
        presets.add(presetToJsonLocked(slot));
    object->setProperty("presets", presets);

    destData.reset();
    juce::MemoryOutputStream stream(destData, false);
    stream.writeString(juce::JSON::toString(document));
}

void TavrinSamplerAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    juce::var document;
    juce::String error;
    try
    {
        if (sizeInBytes > UntrustedFiles::maxDocumentBytes)
            error = "Saved state is larger than " +
                    juce::String(UntrustedFiles::maxDocumentBytes / (1024 * 1024)) + " MB.";
        else if (data != nullptr && sizeInBytes > 0)
            UntrustedFiles::parseBoundedJson(
                juce::String::fromUTF8(static_cast<const char*>(data), sizeInBytes), document, error);
    }
    catch (const std::bad_alloc&)
    {
        error = "Not enough memory to read the saved state.";
    }
    if (error.isNotEmpty())
    {
        setStatusMessage("Saved state could not be read: " + error);
        return;
    }
    if (!isJsonObject(document))
        return;

    const auto manifest = readText(document, "manifest");
    const auto bank = readInt(document, "bank");
    const auto controller = readInt(document, "controller");
    {
        const juce::ScopedLock lock(processorLock);
        if (document.hasProperty("launchQuantizationBeats"))
            engine.setLaunchQuantization(readDouble(document, "launchQuantizationBeats"));
        if (document.hasProperty("stutterMode"))
            engine.setStutterMode(readBool(document, "stutterMode"));
        if (document.hasProperty("loopMode"))
            engine.setLoopMode(readText(document, "loopMode") == "toggle"
                                   ? SamplerEngine::LoopMode::toggle
                                   : SamplerEngine::LoopMode::holdToLoop);
        if (document.hasProperty("velocityCurve"))
            engine.setVelocityCurve(VelocityCurves::fromName(readText(document, "velocityCurve")));
        if (document.hasProperty("sync"))
            engine.setSyncMode(HostGrid::syncFromName(readText(document, "sync")));
        if (const auto mode = StretchModes::fromName(readText(document, "stretch")))
            engine.setStretchMode(*mode);
        else if (document.hasProperty("stretchLoops")) // saved before every clip could stretch
            engine.setStretchMode(readBool(document, "stretchLoops") ? StretchMode::loops : StretchMode::off);
        if (document.hasProperty("hardwareControls"))
        {
            auto controls = engine.getControls();
            StateJson::applyControls(controls, document["hardwareControls"]);
            engine.setControls(std::move(controls));
        }
        if (const auto* presets = document["presets"].getArray())
            for (int k = 0; k < std::min(numPresetSlots, presets->size()); ++k)
                presetSlots[static_cast<size_t>(k)] = presetFromJsonLocked((*presets)[k]);
        engine.setControllerProfile(
            static_cast<ControllerProfile>(juce::jlimit(0, ControllerFeedback::numProfiles - 1, controller)));
    }

    if (manifest.isNotEmpty())
        restorePackage(manifest, bank, error);
}

bool TavrinSamplerAudioProcessor::restorePackage(const juce::String& pathAsGiven, int bank,
                                                 juce::String& error)
{
    const auto manifestFile = manifestFileFromText(pathAsGiven);
    const auto loaded = loadPackage(manifestFile, error);
    const juce::ScopedLock lock(processorLock);
    restoredManifest = RestoredManifest{pathAsGiven, bank, !loaded};
    if (!loaded && !manifestFile.existsAsFile())
    {
        error = "Package not found: " + pathAsGiven;
        engine.setStatus(error);
    }
    if (!engine.getPackage().banks.empty())
        engine.selectBankAfterLoad(bank);
    return loaded;
}

bool TavrinSamplerAudioProcessor::reloadPackage(juce::String& error)
{
    juce::String path;
    int bank = 0;
    {
        const juce::ScopedLock lock(processorLock);
        path = manifestPathToSaveLocked();
        bank = bankToSaveLocked();
    }
    if (path.isEmpty())
    {
        error = "No package to reload";
        setStatusMessage(error);
        return false;
    }
    return restorePackage(path, bank, error);
}

bool TavrinSamplerAudioProcessor::isRestoredPackageMissing() const
{
    const juce::ScopedLock lock(processorLock);
    return restoredManifest.has_value() && restoredManifest->missing;
}

juce::String TavrinSamplerAudioProcessor::manifestPathToSaveLocked() const
{
    return restoredManifest.has_value() ? restoredManifest->pathAsGiven
                                        : engine.getPackage().manifestFile.getFullPathName();
}

int TavrinSamplerAudioProcessor::bankToSaveLocked() const
{
    return restoredManifest.has_value() && restoredManifest->missing ? restoredManifest->bank
                                                                     : engine.getCurrentBank();
}

void TavrinSamplerAudioProcessor::savePresetSlot(int slotNumber)
{
    const auto k = clampSlot(slotNumber);
    const juce::ScopedLock lock(processorLock);
    presetSlots[static_cast<size_t>(k - 1)] = PresetSlot{true,
                                                         manifestPathToSaveLocked(),
                                                         bankToSaveLocked(),
                                                         engine.getLaunchQuantizationBeats(),
                                                         engine.isStutterMode(),
                                                         engine.getControls(),
                                                         engine.getVelocityCurve()};
    engine.setStatus("Preset " + juce::String(k) + " saved");
}

void TavrinSamplerAudioProcessor::recallPresetSlot(int slotNumber)
{
    const auto k = clampSlot(slotNumber);
    PresetSlot slot;
    {
        const juce::ScopedLock lock(processorLock);
        slot = presetSlots[static_cast<size_t>(k - 1)];
    }
    if (!slot.saved)
        return;

    juce::String error;
    if (slot.manifest.isNotEmpty() && !loadPackage(manifestFileFromText(slot.manifest), error))
        return;

    const juce::ScopedLock lock(processorLock);
    const auto bankCount = static_cast<int>(engine.getPackage().banks.size());
    engine.setCurrentBank(juce::jlimit(0, std::max(0, bankCount - 1), slot.bank));
    engine.setLaunchQuantization(slot.quantizationBeats);
    engine.setStutterMode(slot.stutter);
    engine.setVelocityCurve(slot.velocity);
    auto controls = engine.getControls();
    for (const auto& saved : slot.controls)
        if (const auto found =
                std::find_if(controls.begin(), controls.end(),
                             [&saved](const HardwareControl& control) { return control.id == saved.id; });
            found != controls.end())
        {
            found->value = saved.value;
            found->assignment = saved.assignment;
        }
    engine.setControls(std::move(controls));
    engine.setMidiLearn(false);
    engine.setStatus("Preset " + juce::String(k) + " loaded");
    engine.queueBankFeedback();
}

PresetSlot TavrinSamplerAudioProcessor::getPresetSlot(int slotNumber) const
{
    const juce::ScopedLock lock(processorLock);
    return presetSlots[static_cast<size_t>(clampSlot(slotNumber) - 1)];
}

bool TavrinSamplerAudioProcessor::isPresetSlotSavedLocked(int slotNumber) const
{
    return presetSlots[static_cast<size_t>(clampSlot(slotNumber) - 1)].saved;
}
