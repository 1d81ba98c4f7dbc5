// Launch quantisation, loop groups, long presses and stutter decisions.
#include "engine/LaunchGrid.h"
#include "engine/SamplerEngine.h"

juce::int64 SamplerEngine::launchQuantum() const
{
    return LaunchGrid::quantumSamples(currentSampleRate, launchQuantizationBeats, package.bpm);
}

juce::String SamplerEngine::loopGroupKey(const PadAssignment& pad) const
{
    return loopGroupKeys.keyFor(pad);
}

LoopGroupState& SamplerEngine::loopGroupFor(const PadAssignment& pad)
{
    return loopGroups[loopGroupKey(pad)];
}

void SamplerEngine::decidePress(const PadAssignment& pad, int note, juce::int64 pressSample)
{
    auto& group = loopGroupFor(pad);
    const auto loopLike = LaunchGrid::isLoopLike(pad, *clipForPad(pad));

    if (loopLike && group.activePad >= 0)
    {
        if (group.queuedPad == pad.padIndex)
        {
            group.queuedPad = -1;
            statusMessage.show(StatusLine::Event::loopQueueCleared);
            queuePadFeedback(pad.padIndex);
        }
        else if (group.activePad == pad.padIndex && togglesLoops())
        {
            scheduleLoopStop(pad, pressSample);
        }
        else if (group.activePad == pad.padIndex)
        {
            statusMessage.show(stutterMode ? StatusLine::Event::loopHeld : StatusLine::Event::holdToStopLoop,
                               pad.name);
            queuePadFeedback(pad.padIndex);
        }
        else
        {
            queueLoopPad(pad, group);
        }
        return;
    }
    if (loopLike && togglesLoops())
    {
        schedulePadStart(pad, note, true, false, pressSample);
        statusMessage.show(StatusLine::Event::loopArmed, pad.name);
        return;
    }

    schedulePadStart(pad, note, false, stutterMode, pressSample);
    statusMessage.show(StatusLine::Event::queued, pad.name, launchQuantizationBeats);
}

void SamplerEngine::schedulePadStart(const PadAssignment& pad, int note, bool looping, bool gated,
                                     juce::int64 referenceSample)
{
    cancelPendingStartsForPad(pad.padIndex, false);
    pendingTriggers.push_back(PendingTrigger{pad.padIndex, note < 0 ? pad.note : note,
                                             LaunchGrid::nextGridPoint(referenceSample, launchQuantum()),
                                             looping, gated, false, loopGroupKey(pad)});
}

void SamplerEngine::cancelPendingStartsForPad(int padIndex, bool gatedOnly)
{
    pendingTriggers.erase(std::remove_if(pendingTriggers.begin(), pendingTriggers.end(),
                                         [padIndex, gatedOnly](const PendingTrigger& trigger) {
                                             return !trigger.stop && trigger.padIndex == padIndex &&
                                                    (!gatedOnly || trigger.gated);
                                         }),
                          pendingTriggers.end());
}

void SamplerEngine::queueLoopPad(const PadAssignment& pad, LoopGroupState& group)
{
    group.queuedPad = pad.padIndex;
    statusMessage.show(StatusLine::Event::queuedLoop, pad.name);
    queuePadFeedback(pad.padIndex);
}

void SamplerEngine::scanLongPresses(juce::int64 blockStart, int numSamples)
{
    const auto threshold = LaunchGrid::longPressSamples(currentSampleRate, package.bpm);
    const auto blockEnd = blockStart + numSamples;

    longPressesDue.clear();
    pressStates.forEachHeld(
        [this, threshold, blockEnd](PressState& press)
        {
            if (!press.longPressHandled && press.pressSample + threshold <= blockEnd)
            {
                press.longPressHandled = true;
                longPressesDue.emplace_back(press, press.pressSample + threshold);
            }
        });

    for (const auto& [press, fireSample] : longPressesDue)
        applyLongPress(press, fireSample);
}

void SamplerEngine::applyLongPress(const PressState& press, juce::int64 fireSample)
{
    // The bank may have changed since the press: the pad now at that position decides.
    // In toggle mode the click has decided already; holding changes nothing.
    const auto* pad = playablePad(press.padIndex);
    if (pad == nullptr || togglesLoops() || !LaunchGrid::isLoopLike(*pad, *clipForPad(*pad)))
        return;

    auto& group = loopGroupFor(*pad);
    if (group.activePad == pad->padIndex)
    {
        if (stutterMode)
            return;
        scheduleLoopStop(*pad, fireSample);
    }
    else if (group.activePad >= 0)
    {
        queueLoopPad(*pad, group);
    }
    else if (!stutterMode)
    {
        schedulePadStart(*pad, press.note, true, false, fireSample);
        statusMessage.show(StatusLine::Event::loopArmed, pad->name);
    }
}

void SamplerEngine::scheduleLoopStop(const PadAssignment& pad, juce::int64 referenceSample)
{
    const auto key = loopGroupKey(pad);
    pendingTriggers.erase(std::remove_if(pendingTriggers.begin(), pendingTriggers.end(),
                                         [&key](const PendingTrigger& trigger)
                                         { return trigger.stop && trigger.groupKey == key; }),
                          pendingTriggers.end());
    pendingTriggers.push_back(PendingTrigger{pad.padIndex, -1,
                                             LaunchGrid::nextGridPoint(referenceSample, launchQuantum()),
                                             false, false, true, key});
    statusMessage.show(StatusLine::Event::stoppingLoop, pad.name);
}

void SamplerEngine::fireStop(const PendingTrigger& trigger)
{
    const auto found = loopGroups.find(trigger.groupKey);
    if (found == loopGroups.end())
        return;

    auto& group = found->second;
    const auto playingPad = group.activePad;
    const auto queuedPad = group.queuedPad;
    for (auto& voice : activeVoices)
        if (voice.active && voice.looping && voice.groupKey == trigger.groupKey)
            voice.active = false;
    group.activePad = -1;
    group.queuedPad = -1;

    if (playingPad >= 0)
        queuePadFeedback(playingPad);
    if (queuedPad >= 0 && queuedPad != playingPad)
        queuePadFeedback(queuedPad);
    statusMessage.show(StatusLine::Event::loopStopped);
}

void SamplerEngine::applyLoopEnd(ActiveVoice& voice, int clipLength)
{
    if (const auto found = loopGroups.find(voice.groupKey);
        found != loopGroups.end() && found->second.queuedPad >= 0)
    {
        auto& group = found->second;
        const auto* next = playablePad(group.queuedPad);
        if (next != nullptr)
        {
            const auto oldPad = voice.padIndex;
            const auto& clip = package.clips[static_cast<size_t>(next->clipIndex)];
            voice = ActiveVoice{next->clipIndex,
                                next->padIndex,
                                next->note,
                                0.0,
                                clip.sampleRate / currentSampleRate,
                                true,
                                true,
                                false,
                                loopGroupKey(*next)};
            group.activePad = next->padIndex;
            group.queuedPad = -1;
            statusMessage.show(StatusLine::Event::playing, next->name);
            queuePadFeedback(oldPad);
            queuePadFeedback(next->padIndex);
            return;
        }
        group.queuedPad = -1;
    }

    voice.position = std::fmod(voice.position, static_cast<double>(clipLength));
}
