#pragma once

#include "BackgroundJobs.h"
#include "engine/ControllerFeedback.h"
#include "engine/HardwareControls.h"
#include "engine/HeldPads.h"
#include "engine/LoopGroupKeys.h"
#include "package/SamplerPackage.h"
#include "engine/StatusLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

// One sounding clip. Voices refer to clips and pads by index only, so replacing the package never
// leaves a dangling reference.
struct ActiveVoice
{
    int clipIndex = -1;
    int padIndex = -1;
    int note = -1;
    double position = 0.0;
    double increment = 1.0;
    bool looping = false;
    bool active = true;
    bool gated = false;
    juce::String groupKey;
};

// A start or a loop-group stop scheduled for an exact sample.
struct PendingTrigger
{
    int padIndex = -1;
    int note = -1;
    juce::int64 startSample = 0;
    bool looping = false;
    bool gated = false;
    bool stop = false;
    juce::String groupKey;
};

// At most one loop plays per group; a second loop pad waits for the playing loop's end.
struct LoopGroupState
{
    int activePad = -1;
    int queuedPad = -1;
};

// A snapshot of the performance settings behind one of the editor's five preset buttons.
struct PresetSlot
{
    bool saved = false;
    juce::String manifest;
    int bank = 0;
    double quantizationBeats = 0.25;
    bool stutter = false;
    std::vector<HardwareControl> controls;
};

class TavrinSamplerAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr float voiceGain = 0.85f;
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

    // A song folder becomes a package through the ferrow helper (HelperLauncher.cpp). Both use no
    // processor state; the export blocks until the helper has ended.
    static bool runSamplerExportForFolder(const juce::File& songFolder, juce::String& error);
    static juce::File resolveManifestForSource(const juce::File& source);
    void setStatusMessage(const juce::String& message);

    // Hardware controls and transport.
    void initialiseHardwareControls();
    void touchHardwareControl(const juce::String& controlId);
    void setHardwareControlValue(const juce::String& controlId, float value);
    void setMomentaryControl(const juce::String& controlId, bool down);
    void sendHardwareControlLocked(const HardwareControl& control);
    void triggerTransportCommand(int index);

    // State and presets.
    juce::var presetToJsonLocked(const PresetSlot& slot) const;
    PresetSlot presetFromJsonLocked(const juce::var& value) const;
    static void addMidiAssignmentJson(juce::DynamicObject& object, const MidiAssignment& assignment);
    static MidiAssignment midiAssignmentFromJson(const juce::var& value);
    void savePresetSlot(int slotNumber);
    void recallPresetSlot(int slotNumber);

    mutable juce::CriticalSection processorLock;
    SamplerPackageLoader packageLoader;
    SamplerPackage package;
    std::vector<ActiveVoice> activeVoices;
    std::vector<PendingTrigger> pendingTriggers;
    std::map<juce::String, LoopGroupState> loopGroups;
    HeldPads pressStates;
    std::vector<HardwareControl> hardwareControls;
    std::array<PresetSlot, numPresetSlots> presetSlots;
    juce::MidiBuffer feedbackQueue;
    std::array<bool, PadBank::numPads> padActive{};
    int currentBank = 0;
    int lastTriggeredPad = 0;
    juce::int64 sampleCounter = 0;
    double currentSampleRate = 48000.0;
    double launchQuantizationBeats = 0.25;
    bool stutterMode = false;
    bool midiLearnActive = false;
    juce::String learnTargetId;
    ControllerProfile controllerProfile = ControllerProfile::generic8x8;
    StatusLine statusMessage{"Load a Tavrin Sampler package"};

    // Loads started from the editor run here, off the message thread.
    BackgroundJobs backgroundJobs;

private:
    // Pads and clips of the current bank; null when the index or the package cannot play.
    const PadBank* currentBankLocked() const;
    const PadAssignment* padLocked(int padIndex) const;
    const PadAssignment* playablePadLocked(int padIndex) const;
    const PadClip* clipForPadLocked(const PadAssignment& pad) const;
    bool anyActiveVoiceForPadLocked(int padIndex) const;
    void reservePlaybackRoomLocked();
    void resetPlaybackLocked();
    void swapPackageIn(SamplerPackage& incoming, const juce::String& loadedStatus);
    void selectBankAfterLoadLocked(int bank);
    HardwareControl* findControlLocked(const juce::String& controlId);
    void applyControlJsonLocked(std::vector<HardwareControl>& controls,
                                const juce::var& controlObjects) const;
    juce::var controlsToJson(const std::vector<HardwareControl>& controls) const;

    // MIDI input, long presses and trigger firing.
    void handleMidiEventLocked(const juce::uint8* bytes, int size, juce::int64 eventSample);
    bool isPadNoteLocked(int note) const;
    bool learnFromMidiLocked(int status, int number);
    void moveControlFromMidiLocked(int status, int number, int value);
    void pressPadForNoteLocked(int note, juce::int64 pressSample);
    void scanLongPressesLocked(juce::int64 blockStart, int numSamples);
    void applyLongPressLocked(const PressState& press, juce::int64 fireSample);
    void firePendingTriggersLocked(juce::int64 sample);
    void fireStartLocked(const PendingTrigger& trigger);
    void fireStopLocked(const PendingTrigger& trigger);

    // Voices.
    void renderSpanLocked(juce::AudioBuffer<float>& buffer, int from, int to);
    int renderVoiceUntilClipEndLocked(ActiveVoice& voice, juce::AudioBuffer<float>& buffer, int from, int to);
    bool handleClipEndLocked(ActiveVoice& voice);
    void applyLoopEndLocked(ActiveVoice& voice, int clipLength);
    void endOneShotLocked(ActiveVoice& voice);
    void stopGatedSoundLocked(int padIndex);

    // Launch grid and loop groups.
    juce::int64 launchQuantumLocked() const;
    juce::String loopGroupKeyLocked(const PadAssignment& pad) const;
    LoopGroupState& loopGroupForLocked(const PadAssignment& pad);
    void decidePressLocked(const PadAssignment& pad, int note, juce::int64 pressSample);
    void schedulePadStartLocked(const PadAssignment& pad, int note, bool looping, bool gated,
                                juce::int64 referenceSample);
    void cancelPendingStartsForPadLocked(int padIndex, bool gatedOnly);
    void queueLoopPadLocked(const PadAssignment& pad, LoopGroupState& group);

    LoopGroupKeys loopGroupKeys; // of the current package
    // Room made in prepareToPlay so that playing does not grow a list on the audio thread. A pad has
    // at most one pending start and plays at most a loop and a one-shot; four entries per pad also
    // cover the voices that end within a block and one stop per playing loop group. The feedback
    // queue holds a whole bank of the longest LED message (13 bytes plus 6 of bookkeeping) six times.
    static constexpr size_t reservedVoices = 4 * PadBank::numPads;
    static constexpr size_t reservedTriggers = 4 * PadBank::numPads;
    static constexpr size_t reservedFeedbackBytes = 8192;

    std::vector<int> voiceStops;                                    // scratch for renderSpanLocked
    std::vector<std::pair<PressState, juce::int64>> longPressesDue; // scratch for scanLongPressesLocked

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavrinSamplerAudioProcessor)
};
