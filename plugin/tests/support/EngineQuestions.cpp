#include "EngineQuestions.h"

namespace EngineQuestions
{
namespace
{
template <typename Function>
auto ask(const TavrinSamplerAudioProcessor& processor, Function&& question)
{
    return processor.withEngine([&question](const SamplerEngine& engine) { return question(engine); });
}

template <typename Function>
void change(TavrinSamplerAudioProcessor& processor, Function&& command)
{
    processor.withEngine([&command](SamplerEngine& engine) { command(engine); });
}
} // namespace

std::vector<ActiveVoice> voices(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getVoices(); });
}

int voicesOnPad(const TavrinSamplerAudioProcessor& processor, int padIndex)
{
    const auto all = voices(processor);
    return static_cast<int>(std::count_if(all.begin(), all.end(),
                                          [padIndex](const ActiveVoice& voice)
                                          { return voice.active && voice.padIndex == padIndex; }));
}

std::vector<PendingTrigger> pendingTriggers(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getPendingTriggers(); });
}

std::vector<PendingTrigger> pendingStarts(const TavrinSamplerAudioProcessor& processor)
{
    auto starts = pendingTriggers(processor);
    starts.erase(std::remove_if(starts.begin(), starts.end(), [](const PendingTrigger& t) { return t.stop; }),
                 starts.end());
    return starts;
}

LoopGroupState loopGroupOf(const TavrinSamplerAudioProcessor& processor, juce::Colour colour)
{
    return ask(processor,
               [key = colour.toString()](const SamplerEngine& engine)
               {
                   const auto& groups = engine.getLoopGroups();
                   const auto found = groups.find(key);
                   return found != groups.end() ? found->second : LoopGroupState{};
               });
}

int playingPadOfGroup(const TavrinSamplerAudioProcessor& processor, juce::Colour colour)
{
    return loopGroupOf(processor, colour).activePad;
}

int queuedPadOfGroup(const TavrinSamplerAudioProcessor& processor, juce::Colour colour)
{
    return loopGroupOf(processor, colour).queuedPad;
}

bool isHeld(const TavrinSamplerAudioProcessor& processor, int padIndex)
{
    return ask(processor,
               [padIndex](const SamplerEngine& engine) { return engine.getHeldPads().isHeld(padIndex); });
}

size_t heldPadCount(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getHeldPads().size(); });
}

bool isLit(const TavrinSamplerAudioProcessor& processor, int padIndex)
{
    return ask(processor, [padIndex](const SamplerEngine& engine) { return engine.isPadLit(padIndex); });
}

juce::String statusText(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getStatus().text(); });
}

std::vector<HardwareControl> controls(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getControls(); });
}

juce::MidiBuffer pendingFeedback(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getPendingFeedback(); });
}

int currentBank(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getCurrentBank(); });
}

int lastTriggeredPad(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getLastTriggeredPad(); });
}

double launchGridBeats(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getLaunchQuantizationBeats(); });
}

bool isStutterMode(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.isStutterMode(); });
}

ControllerProfile controllerProfile(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getControllerProfile(); });
}

bool isLearning(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.isMidiLearnActive(); });
}

juce::String learnTarget(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getLearnTargetId(); });
}

juce::int64 sampleClock(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getSampleClock(); });
}

double sampleRate(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getSampleRate(); });
}

juce::File manifestFile(const TavrinSamplerAudioProcessor& processor)
{
    return ask(processor, [](const SamplerEngine& engine) { return engine.getPackage().manifestFile; });
}

void setStutterMode(TavrinSamplerAudioProcessor& processor, bool on)
{
    change(processor, [on](SamplerEngine& engine) { engine.setStutterMode(on); });
}

void setLaunchGrid(TavrinSamplerAudioProcessor& processor, double beats)
{
    change(processor, [beats](SamplerEngine& engine) { engine.setLaunchQuantization(beats); });
}

void setControllerProfile(TavrinSamplerAudioProcessor& processor, ControllerProfile profile)
{
    change(processor, [profile](SamplerEngine& engine) { engine.setControllerProfile(profile); });
}

void setCurrentBank(TavrinSamplerAudioProcessor& processor, int bank)
{
    change(processor, [bank](SamplerEngine& engine) { engine.setCurrentBank(bank); });
}

void setMidiLearn(TavrinSamplerAudioProcessor& processor, bool on)
{
    change(processor, [on](SamplerEngine& engine) { engine.setMidiLearn(on); });
}

void setControls(TavrinSamplerAudioProcessor& processor, std::vector<HardwareControl> newControls)
{
    change(processor, [&newControls](SamplerEngine& engine) { engine.setControls(std::move(newControls)); });
}
} // namespace EngineQuestions

void SamplerEngineTestAccess::setPadLit(SamplerEngine& engine, int padIndex, bool lit)
{
    engine.padActive[static_cast<size_t>(padIndex)] = lit;
}

void SamplerEngineTestAccess::markPadQueued(SamplerEngine& engine, const juce::String& groupKey, int padIndex)
{
    engine.loopGroups[groupKey].queuedPad = padIndex;
}

void SamplerEngineTestAccess::setLearnTarget(SamplerEngine& engine, const juce::String& controlId)
{
    engine.learnTargetId = controlId;
}

void SamplerEngineTestAccess::emptyPad(SamplerEngine& engine, int bank, int padIndex)
{
    engine.package.banks[static_cast<size_t>(bank)].pads[static_cast<size_t>(padIndex)].empty = true;
}

void SamplerEngineTestAccess::clearPendingFeedback(SamplerEngine& engine)
{
    engine.feedbackQueue.clear();
}

void SamplerEngineTestAccess::schedule(SamplerEngine& engine, const PendingTrigger& trigger)
{
    engine.pendingTriggers.push_back(trigger);
}
