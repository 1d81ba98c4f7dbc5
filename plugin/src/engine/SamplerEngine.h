#pragma once

#include "engine/ControllerFeedback.h"
#include "engine/HardwareControls.h"
#include "engine/HeldPads.h"
#include "engine/HostGrid.h"
#include "engine/LoopGroupKeys.h"
#include "engine/StatusLine.h"
#include "engine/VelocityCurve.h"
#include "package/SamplerPackage.h"
#include "stretch/LoopStretcher.h"
#include "stretch/StretchMode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <bitset>
#include <limits>
#include <map>

inline constexpr double noHostPosition = std::numeric_limits<double>::quiet_NaN();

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
    float gain = VelocityCurves::fixedGain;
    // Samples left of the fade-out that a cut starts; 0 while the voice is not cut. A fading voice
    // no longer belongs to its pad: it neither lights it nor takes part in loop decisions.
    int fadeRemaining = 0;
    // The host PPQ at which the clip's first sample played, for re-phasing loops after a transport
    // jump; NaN when it started on the plug-in's own clock.
    double anchorPpq = noHostPosition;
    // The loop's copy stretched to the host tempo, chosen at each loop start; null for the clip.
    const juce::AudioBuffer<float>* stretchedAudio = nullptr;

    bool isFading() const noexcept { return fadeRemaining > 0; }
    bool isSounding() const noexcept { return active && !isFading(); }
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
    float gain = VelocityCurves::fixedGain;
    // The host grid point (PPQ) the trigger is due at, kept so that a tempo change or transport
    // jump moves `startSample` with the host; NaN for a trigger on the plug-in's own clock.
    double gridPpq = noHostPosition;
};

// At most one loop plays per group; a second loop pad waits for the playing loop's end.
struct LoopGroupState
{
    int activePad = -1;
    int queuedPad = -1;
    float queuedGain = VelocityCurves::fixedGain;
};

// The sampler itself: the package, the voices, the launch grid and loop groups, held pads, MIDI input
// and learn, the hardware controls, the status line and the LED messages for the controller. It
// knows no host, no lock and no window: it is single-threaded, and whoever owns it serialises the
// calls (the plug-in under its processor lock, tests and tools directly). `render` runs on the audio
// thread and allocates nothing once `prepare` has made room; everything else is meant for the
// message thread.
class SamplerEngine
{
public:
    static constexpr float voiceGain = VelocityCurves::fixedGain;
    // A cut voice fades out over this long instead of stopping at one sample.
    static constexpr double cutFadeSeconds = 0.002;

    // A package with the loop-group tables the audio thread shares, made before it is swapped in.
    struct InstalledPackage
    {
        InstalledPackage() = default;
        explicit InstalledPackage(SamplerPackage decoded);

        SamplerPackage package;
        LoopGroupKeys loopGroupKeys;
        std::map<juce::String, LoopGroupState> loopGroups;
    };

    SamplerEngine();
    // Frees the stretched loop copies the engine holds.
    ~SamplerEngine();
    SamplerEngine(const SamplerEngine&) = delete;
    SamplerEngine& operator=(const SamplerEngine&) = delete;

    // Playback at this sample rate; makes the room playing needs so that `render` never grows a list.
    void prepare(double sampleRate);
    // Silences everything: voices, scheduled starts, loop groups, held pads.
    void release();
    // One block: delivers the MIDI at its sample positions, renders the voices sample-exactly between
    // trigger times into `buffer` (added to what it holds) and replaces `midi` by the LED and control
    // messages for the controller.
    void render(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // Swaps `incoming` in, shows bank 0 on the controller and resets playback. The status becomes
    // `loadedStatus`, or keeps its text when that is empty. Returns the old package, for the caller
    // to free once nobody waits for the engine.
    InstalledPackage swapPackage(InstalledPackage incoming, const juce::String& loadedStatus);
    // Selects a bank of the package (clamped), resets playback and shows the bank on the controller.
    void selectBankAfterLoad(int bank);

    // Pads of the current bank. A press with note -1 uses the pad's own note; a release with pad -1
    // finds the pad held with `note`. The velocity (1 to 127) sets the voice's gain through the
    // velocity curve.
    void pressPad(int padIndex, int note, juce::int64 pressSample,
                  int velocity = VelocityCurves::fullVelocity);
    void releasePad(int padIndex, int note);
    void queuePadFeedback(int padIndex);
    void queueBankFeedback();

    // Performance settings, as the editor, presets and saved state change them.
    void setCurrentBank(int bank) noexcept { currentBank = bank; }
    void setLaunchQuantization(double beats) noexcept { launchQuantizationBeats = beats; }
    void setStutterMode(bool on) noexcept { stutterMode = on; }
    void setVelocityCurve(VelocityCurve curve) noexcept { velocityCurve = curve; }
    void setSyncMode(SyncMode mode) noexcept { syncMode = mode; }
    // The host's play head, asked at the start of every block; null for none. Host sync follows it
    // while it plays with a musical position, the plug-in's own clock otherwise.
    void setPlayHead(juce::AudioPlayHead* head) noexcept { playHead = head; }
    // Where loops stretched to the host tempo come from; null for none. It must outlive the engine.
    void setLoopStretcher(LoopStretcher* source) noexcept { stretcher = source; }
    // Which clips follow the host tempo, time-stretched, while the grid follows the host. A loop
    // takes up a change at its next loop start, any other clip when it next starts.
    void setStretchMode(StretchMode mode) noexcept { stretchMode = mode; }
    // How a loop pad loops in trigger mode: held for a long press (a click plays it once), or
    // toggled, a click starting it looping and the next one stopping it at the next grid point.
    enum class LoopMode
    {
        holdToLoop,
        toggle
    };
    void setLoopMode(LoopMode mode) noexcept { loopMode = mode; }
    void setControllerProfile(ControllerProfile profile) noexcept { controllerProfile = profile; }
    // Switches learn on or off and forgets any control chosen for learning.
    void setMidiLearn(bool on);

    // Hardware controls and transport; moving a control sends its MIDI unless learn is on.
    void touchHardwareControl(const juce::String& controlId);
    void setHardwareControlValue(const juce::String& controlId, float value);
    void setMomentaryControl(const juce::String& controlId, bool down);
    void sendHardwareControl(const HardwareControl& control);
    void triggerTransportCommand(int index);
    // Replaces the controls' values and assignments, as saved state and presets restore them.
    void setControls(std::vector<HardwareControl> controls);

    void setStatus(const juce::String& text) { statusMessage = text; }

    // Read-only views.
    const SamplerPackage& getPackage() const noexcept { return package; }
    const std::vector<ActiveVoice>& getVoices() const noexcept { return activeVoices; }
    const std::vector<PendingTrigger>& getPendingTriggers() const noexcept { return pendingTriggers; }
    const std::map<juce::String, LoopGroupState>& getLoopGroups() const noexcept { return loopGroups; }
    const HeldPads& getHeldPads() const noexcept { return pressStates; }
    const std::vector<HardwareControl>& getControls() const noexcept { return hardwareControls; }
    // The LED and control messages waiting for the next block.
    const juce::MidiBuffer& getPendingFeedback() const noexcept { return feedbackQueue; }
    const StatusLine& getStatus() const noexcept { return statusMessage; }
    int getCurrentBank() const noexcept { return currentBank; }
    int getLastTriggeredPad() const noexcept { return lastTriggeredPad; }
    double getLaunchQuantizationBeats() const noexcept { return launchQuantizationBeats; }
    bool isStutterMode() const noexcept { return stutterMode; }
    VelocityCurve getVelocityCurve() const noexcept { return velocityCurve; }
    SyncMode getSyncMode() const noexcept { return syncMode; }
    StretchMode getStretchMode() const noexcept { return stretchMode; }
    // The host tempo of the stretched loop copies loops start from; 0 while there are none.
    double getStretchedLoopsBpm() const noexcept
    {
        return stretchedLoops != nullptr && stretchedLoops->packageGeneration == packageGeneration
                   ? stretchedLoops->hostBpm
                   : 0.0;
    }
    // Counts package swaps, so that stretched copies are never played with another package.
    int getPackageGeneration() const noexcept { return packageGeneration; }
    // Whether the last block's grid was the host's (sync on Host and the host playing).
    bool isFollowingHost() const noexcept { return hostPosition.has_value(); }
    // The host tempo of the last block that followed the host; 0 before any did.
    double getHostBpm() const noexcept { return lastHostBpm; }
    // The length of a cut's fade-out at the prepared sample rate.
    int getCutFadeSamples() const noexcept { return cutFadeSamples; }
    LoopMode getLoopMode() const noexcept { return loopMode; }
    ControllerProfile getControllerProfile() const noexcept { return controllerProfile; }
    bool isMidiLearnActive() const noexcept { return midiLearnActive; }
    const juce::String& getLearnTargetId() const noexcept { return learnTargetId; }
    juce::int64 getSampleClock() const noexcept { return sampleCounter; }
    double getSampleRate() const noexcept { return currentSampleRate; }

    // Pad p of the current bank; null when there is no such pad.
    const PadAssignment* getPad(int padIndex) const;
    const PadClip* getClipForPad(int padIndex) const;
    // Whether a voice of pad p sounded at the end of the last block, or was started since.
    bool isPadLit(int padIndex) const noexcept;
    // The pads that wait for the playing loop of their group, found in one pass over the groups.
    std::bitset<PadBank::numPads> getQueuedPads() const noexcept;
    // The waveform preview of pad p's clip; null without a clip.
    const juce::Array<float>* getPadWaveform(int padIndex) const;
    // How far through its clip pad p's last listed sounding voice is, 0 to 1; 0 when none sounds.
    float getPlayheadProgress(int padIndex) const;
    // The value of the first control with this identifier, 0 when there is none.
    float getControlValue(const juce::String& controlId) const;

private:
    // Pads and clips of the current bank; null when the index or the package cannot play.
    const PadBank* currentBankPads() const;
    const PadAssignment* playablePad(int padIndex) const;
    const PadClip* clipForPad(const PadAssignment& pad) const;
    bool anyActiveVoiceForPad(int padIndex) const;
    void reservePlaybackRoom();
    void resetPlayback();
    HardwareControl* findControl(const juce::String& controlId);

    // MIDI input, long presses and trigger firing.
    void handleMidiEvent(const juce::uint8* bytes, int size, juce::int64 eventSample);
    bool isPadNote(int note) const;
    bool learnFromMidi(int status, int number);
    void moveControlFromMidi(int status, int number, int value);
    void pressPadForNote(int note, juce::int64 pressSample, int velocity);
    void scanLongPresses(juce::int64 blockStart, int numSamples);
    void applyLongPress(const PressState& press, juce::int64 fireSample);
    void firePendingTriggers(juce::int64 sample);
    void fireStart(const PendingTrigger& trigger);
    void fireStop(const PendingTrigger& trigger);

    // Voices.
    void renderSpan(juce::AudioBuffer<float>& buffer, int from, int to);
    int renderVoiceUntilClipEnd(ActiveVoice& voice, juce::AudioBuffer<float>& buffer, int from, int to);
    bool handleClipEnd(ActiveVoice& voice, int sample);
    void applyLoopEnd(ActiveVoice& voice, int clipLength, int sample);
    void endOneShot(ActiveVoice& voice);
    void stopGatedSound(int padIndex);
    void cutVoice(ActiveVoice& voice) const noexcept;
    void addVoice(const ActiveVoice& voice);
    void fadeOutEverything();
    void mixCutTail(juce::AudioBuffer<float>& buffer);

    // Host sync.
    struct LaunchPoint
    {
        juce::int64 sample = 0;
        double gridPpq = noHostPosition;
    };
    void followHost(int numSamples);
    double samplesPerHostQuarter() const;
    double hostPpqAt(juce::int64 sample) const;
    juce::int64 sampleAtHostPpq(double ppq) const;
    void retimeHostStarts();
    void resnapStartsToHostGrid();
    void rephaseLoopsToHostBars();
    void followHostTempoWithLoops();
    bool anyVoicePlays(const StretchedLoops& loops) const noexcept;
    void chooseLoopAudio(ActiveVoice& voice) const noexcept;
    bool playsStretched(const ActiveVoice& voice) const noexcept;
    const juce::AudioBuffer<float>& voiceAudio(const ActiveVoice& voice) const noexcept;

    // Launch grid and loop groups.
    juce::int64 launchQuantum() const;
    LaunchPoint nextLaunchPoint(juce::int64 referenceSample) const;
    juce::String loopGroupKey(const PadAssignment& pad) const;
    LoopGroupState& loopGroupFor(const PadAssignment& pad);
    void decidePress(const PadAssignment& pad, int note, juce::int64 pressSample, float gain);
    void schedulePadStart(const PadAssignment& pad, int note, bool looping, bool gated,
                          juce::int64 referenceSample, float gain);
    void cancelPendingStartsForPad(int padIndex, bool gatedOnly);
    void queueLoopPad(const PadAssignment& pad, LoopGroupState& group, float gain);
    void scheduleLoopStop(const PadAssignment& pad, juce::int64 referenceSample);
    bool togglesLoops() const noexcept { return loopMode == LoopMode::toggle && !stutterMode; }

    SamplerPackage package;
    LoopGroupKeys loopGroupKeys; // of the current package
    std::map<juce::String, LoopGroupState> loopGroups;
    std::vector<ActiveVoice> activeVoices;
    std::vector<PendingTrigger> pendingTriggers;
    HeldPads pressStates;
    std::vector<HardwareControl> hardwareControls;
    juce::MidiBuffer feedbackQueue;
    std::array<bool, PadBank::numPads> padActive{};
    int currentBank = 0;
    int lastTriggeredPad = 0;
    juce::int64 sampleCounter = 0;
    double currentSampleRate = 48000.0;
    double launchQuantizationBeats = 0.25;
    bool stutterMode = false;
    VelocityCurve velocityCurve = VelocityCurve::fixed;
    SyncMode syncMode = SyncMode::host;
    juce::AudioPlayHead* playHead = nullptr;
    std::optional<HostPosition> hostPosition; // at `hostBlockStart`, while the grid follows the host
    juce::int64 hostBlockStart = 0;
    double expectedHostPpq = 0.0; // where the next block starts if the host plays on
    double lastHostBpm = 0.0;
    LoopStretcher* stretcher = nullptr;
    StretchMode stretchMode = StretchMode::loops;
    int packageGeneration = 0;
    StretchedLoops* stretchedLoops = nullptr; // the set loops start from
    StretchedLoops* retiringLoops = nullptr;  // a set to hand back once no voice plays from it
    int cutFadeSamples = 96;
    LoopMode loopMode = LoopMode::holdToLoop;
    bool midiLearnActive = false;
    juce::String learnTargetId;
    ControllerProfile controllerProfile = ControllerProfile::generic8x8;
    StatusLine statusMessage{"Load a Tavrin Sampler package"};

    // Room made in prepare so that playing does not grow a list on the audio thread. A pad has at
    // most one pending start and plays at most a loop and a one-shot; four entries per pad also cover
    // the voices that end within a block and one stop per playing loop group. Voices fading out
    // after a cut get as many again; should a storm of cuts fill even that, the oldest fade ends
    // at once rather than the list growing. The feedback queue
    // holds a whole bank of the longest LED message (13 bytes plus 6 of bookkeeping) six times.
    static constexpr size_t reservedVoices = 8 * PadBank::numPads;
    // Outputs the fade-out of a package swap or bank change is rendered for; further outputs repeat
    // the last.
    static constexpr int cutTailChannels = 8;
    static constexpr size_t reservedTriggers = 4 * PadBank::numPads;
    static constexpr size_t reservedFeedbackBytes = 8192;

    // Voices cut while no block runs (package swap, bank change) fade out here, mixed into the
    // following blocks.
    juce::AudioBuffer<float> cutTail;
    int cutTailLength = 0;
    int cutTailRead = 0;

    std::vector<int> voiceStops;                                    // scratch for renderSpan
    std::vector<std::pair<PressState, juce::int64>> longPressesDue; // scratch for scanLongPresses

    friend struct SamplerEngineTestAccess;
};
