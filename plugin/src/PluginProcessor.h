#pragma once

#include "BackgroundJobs.h"
#include "engine/SamplerEngine.h"
#include "state/PresetSlot.h"
#include "state/RestoredManifest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>

// The JUCE shell around the sampler engine: buses, the host's calls, package loads, saved state,
// presets and background jobs. Every call into the engine holds `processorLock`, a recursive lock:
// the audio thread in `processBlock`, the editor and the tools through `withEngine`.
class TavrinSamplerAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numPresetSlots = 5;

    TavrinSamplerAudioProcessor();
    // Waits for loads still running in the background: they use the processor until they end.
    ~TavrinSamplerAudioProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "Tavrin Sampler"; }
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // Hosts list the single program by name; validators reject an empty one.
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // The one door to the engine for the editor and the tools: calls `fn` with the engine under the
    // processor lock and hands back its result.
    template <typename Function>
    decltype(auto) withEngine(Function&& fn)
    {
        const juce::ScopedLock lock(processorLock);
        return fn(engine);
    }
    template <typename Function>
    decltype(auto) withEngine(Function&& fn) const
    {
        const juce::ScopedLock lock(processorLock);
        return fn(std::as_const(engine));
    }

    // Pads, for the editor and the MIDI input.
    void triggerPad(int padIndex);
    void triggerPadLocked(int padIndex, int note, juce::int64 pressSample);
    void releasePadLocked(int padIndex, int note);
    void queuePadFeedbackLocked(int padIndex);
    void queueBankFeedbackLocked();

    // Copying getters for the editor; each takes the lock.
    juce::String getSongTitle() const;
    juce::String getLaunchQuantizationName() const;
    juce::String getTriggerModeName() const;
    PadAssignment getPad(int padIndex) const;
    PadClip getClipForPad(int padIndex) const;

    // Light reads for the editor's repaint, which runs every 41 ms and must not copy clip audio.
    // The waveform preview of pad p's clip, valid while the caller holds the lock; null without a clip.
    const juce::Array<float>* getPadWaveformLocked(int padIndex) const;
    // How far through its clip pad p's last listed sounding voice is, 0 to 1; 0 when none sounds.
    float getPlayheadProgressLocked(int padIndex) const;

    // Decodes the package without the lock, then swaps it in and resets playback. On failure the
    // current package keeps playing and the status shows the error.
    bool loadPackage(const juce::File& manifestFile, juce::String& error);
    // Swaps a decoded package in, resets playback and shows bank 0 on the controller.
    void installPackage(SamplerPackage&& newPackage);
    // Loads again the package the saved state names, keeping the bank: the one a restore could not
    // find, or else the current package from its manifest on disk (after a new export).
    bool reloadPackage(juce::String& error);
    // True while a restored project names a package that could not be loaded.
    bool isRestoredPackageMissing() const;

    // The manifest to load for a picked file or folder (HelperLauncher.cpp); uses no processor state.
    static juce::File resolveManifestForSource(const juce::File& source);
    void setStatusMessage(const juce::String& message);

    // Hardware controls and transport.
    void touchHardwareControl(const juce::String& controlId);
    void setHardwareControlValue(const juce::String& controlId, float value);
    void setMomentaryControl(const juce::String& controlId, bool down);
    void sendHardwareControlLocked(const HardwareControl& control);
    void triggerTransportCommand(int index);

    // State and presets. Slots are numbered 1 to 5 and clamped to that range.
    juce::var presetToJsonLocked(const PresetSlot& slot) const;
    PresetSlot presetFromJsonLocked(const juce::var& value) const;
    static void addMidiAssignmentJson(juce::DynamicObject& object, const MidiAssignment& assignment);
    static MidiAssignment midiAssignmentFromJson(const juce::var& value);
    void savePresetSlot(int slotNumber);
    void recallPresetSlot(int slotNumber);
    PresetSlot getPresetSlot(int slotNumber) const;
    bool isPresetSlotSavedLocked(int slotNumber) const;

    mutable juce::CriticalSection processorLock;
    SamplerPackageLoader packageLoader;

    // Loads started from the editor run here, off the message thread.
    BackgroundJobs backgroundJobs;

private:
    void swapPackageIn(SamplerPackage&& incoming, const juce::String& loadedStatus);
    // Loads the package a state names and selects `bank`; when that fails the path and bank are
    // kept for the next save and the status says "Package not found: {path}" or the loader's error.
    bool restorePackage(const juce::String& pathAsGiven, int bank, juce::String& error);
    juce::String manifestPathToSaveLocked() const;
    int bankToSaveLocked() const;

    // Before the engine: the engine plays its copies and is gone first.
    LoopStretcher loopStretcher;
    SamplerEngine engine;
    std::array<PresetSlot, numPresetSlots> presetSlots;
    // Set by a restore, cleared by any other package swapped in.
    std::optional<RestoredManifest> restoredManifest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavrinSamplerAudioProcessor)
};
