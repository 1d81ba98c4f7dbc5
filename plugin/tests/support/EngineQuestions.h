#pragma once

#include "PluginProcessor.h"

// What tests ask of the engine behind a processor, by name, so that a change of the engine's
// containers touches this file only. Each question takes the processor lock for its moment and
// hands back a copy.
namespace EngineQuestions
{
std::vector<ActiveVoice> voices(const TavrinSamplerAudioProcessor& processor);
// Voices sounding on pad p of the current bank.
int voicesOnPad(const TavrinSamplerAudioProcessor& processor, int padIndex);
std::vector<PendingTrigger> pendingTriggers(const TavrinSamplerAudioProcessor& processor);
// Scheduled pad starts, loop stops left out.
std::vector<PendingTrigger> pendingStarts(const TavrinSamplerAudioProcessor& processor);
// The loop group of pads of this colour; an idle group when the package has none.
LoopGroupState loopGroupOf(const TavrinSamplerAudioProcessor& processor, juce::Colour colour);
int playingPadOfGroup(const TavrinSamplerAudioProcessor& processor, juce::Colour colour);
int queuedPadOfGroup(const TavrinSamplerAudioProcessor& processor, juce::Colour colour);
bool isHeld(const TavrinSamplerAudioProcessor& processor, int padIndex);
size_t heldPadCount(const TavrinSamplerAudioProcessor& processor);
bool isLit(const TavrinSamplerAudioProcessor& processor, int padIndex);
juce::String statusText(const TavrinSamplerAudioProcessor& processor);
std::vector<HardwareControl> controls(const TavrinSamplerAudioProcessor& processor);
// The LED and control messages waiting for the next block.
juce::MidiBuffer pendingFeedback(const TavrinSamplerAudioProcessor& processor);
int currentBank(const TavrinSamplerAudioProcessor& processor);
int lastTriggeredPad(const TavrinSamplerAudioProcessor& processor);
double launchGridBeats(const TavrinSamplerAudioProcessor& processor);
bool isStutterMode(const TavrinSamplerAudioProcessor& processor);
ControllerProfile controllerProfile(const TavrinSamplerAudioProcessor& processor);
bool isLearning(const TavrinSamplerAudioProcessor& processor);
juce::String learnTarget(const TavrinSamplerAudioProcessor& processor);
juce::int64 sampleClock(const TavrinSamplerAudioProcessor& processor);
double sampleRate(const TavrinSamplerAudioProcessor& processor);
juce::File manifestFile(const TavrinSamplerAudioProcessor& processor);

// Settings as the editor and the saved state change them.
void setStutterMode(TavrinSamplerAudioProcessor& processor, bool on);
void setLaunchGrid(TavrinSamplerAudioProcessor& processor, double beats);
void setControllerProfile(TavrinSamplerAudioProcessor& processor, ControllerProfile profile);
void setCurrentBank(TavrinSamplerAudioProcessor& processor, int bank);
void setMidiLearn(TavrinSamplerAudioProcessor& processor, bool on);
void setControls(TavrinSamplerAudioProcessor& processor, std::vector<HardwareControl> controls);
} // namespace EngineQuestions

// States no command reaches, for the tests that need them: a lit or queued pad without playing,
// a learn target that names no control, a pad emptied while the package plays.
struct SamplerEngineTestAccess
{
    static void setPadLit(SamplerEngine& engine, int padIndex, bool lit);
    static void markPadQueued(SamplerEngine& engine, const juce::String& groupKey, int padIndex);
    static void setLearnTarget(SamplerEngine& engine, const juce::String& controlId);
    static void emptyPad(SamplerEngine& engine, int bank, int padIndex);
    static void clearPendingFeedback(SamplerEngine& engine);
    static void schedule(SamplerEngine& engine, const PendingTrigger& trigger);
};
