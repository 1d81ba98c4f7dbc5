// Launch quantisation, loop groups, long presses and stutter decisions.
#include "engine/LaunchGrid.h"
#include "PluginProcessor.h"

juce::String TavrinSamplerAudioProcessor::getLaunchQuantizationName() const
{
    const juce::ScopedLock lock(processorLock);
    return LaunchGrid::quantizationName(launchQuantizationBeats);
}

juce::String TavrinSamplerAudioProcessor::getTriggerModeName() const
{
    const juce::ScopedLock lock(processorLock);
    return stutterMode ? "Stutter" : "Trigger";
}

// Reads the launch setting that the getters above guard with processorLock but takes no lock
// itself, so the caller must already hold it. The same goes for the other Locked methods here.
juce::int64 TavrinSamplerAudioProcessor::launchQuantumLocked() const
{
    return LaunchGrid::quantumSamples(currentSampleRate, launchQuantizationBeats, package.bpm);
}

juce::String TavrinSamplerAudioProcessor::loopGroupKeyLocked(const PadAssignment& pad) const
{
    return loopGroupKeys.keyFor(pad);
}

// Creates the group's entry on first use, so presses can count on having one. fireStopLocked and
// applyLoopEndLocked use find instead and add nothing to the map.
LoopGroupState& TavrinSamplerAudioProcessor::loopGroupForLocked(const PadAssignment& pad)
{
    return loopGroups[loopGroupKeyLocked(pad)];
}

// While a loop of the pad's group is active, pressing a loop-like pad schedules no start: it
// clears the queue, shows a hint or queues the pad. Every other press schedules a plain start,
// because looping starts come from long presses. The pad must have a clip.
void TavrinSamplerAudioProcessor::decidePressLocked(const PadAssignment& pad, int note,
                                                    juce::int64 pressSample)
{
    auto& group = loopGroupForLocked(pad);
    const auto loopLike = LaunchGrid::isLoopLike(pad, *clipForPadLocked(pad));

    if (loopLike && group.activePad >= 0)
    {
        if (group.queuedPad == pad.padIndex)
        {
            group.queuedPad = -1;
            statusMessage.show(StatusLine::Event::loopQueueCleared);
            queuePadFeedbackLocked(pad.padIndex);
        }
        else if (group.activePad == pad.padIndex)
        {
            // The press itself leaves the playing loop alone; only holding it on to a long press
            // schedules a stop, and not in stutter mode.
            statusMessage.show(stutterMode ? StatusLine::Event::loopHeld : StatusLine::Event::holdToStopLoop,
                               pad.name);
            queuePadFeedbackLocked(pad.padIndex);
        }
        else
        {
            queueLoopPadLocked(pad, group);
        }
        return;
    }

    schedulePadStartLocked(pad, note, false, stutterMode, pressSample);
    statusMessage.show(StatusLine::Event::queued, pad.name, launchQuantizationBeats);
}

// Replaces any start still pending for the pad, so two presses before the same grid point leave
// one trigger. A negative note stands for the pad's own note.
void TavrinSamplerAudioProcessor::schedulePadStartLocked(const PadAssignment& pad, int note, bool looping,
                                                         bool gated, juce::int64 referenceSample)
{
    cancelPendingStartsForPadLocked(pad.padIndex, false);
    pendingTriggers.push_back(
        PendingTrigger{pad.padIndex, note < 0 ? pad.note : note,
                       LaunchGrid::nextGridPoint(referenceSample, launchQuantumLocked()), looping, gated,
                       false, loopGroupKeyLocked(pad)});
}

void TavrinSamplerAudioProcessor::cancelPendingStartsForPadLocked(int padIndex, bool gatedOnly)
{
    pendingTriggers.erase(std::remove_if(pendingTriggers.begin(), pendingTriggers.end(),
                                         [padIndex, gatedOnly](const PendingTrigger& trigger) {
                                             // Pending stops stay, even when they name the same
                                             // pad.
                                             return !trigger.stop && trigger.padIndex == padIndex &&
                                                    (!gatedOnly || trigger.gated);
                                         }),
                          pendingTriggers.end());
}

// A group has a single queue place, so a later pad takes it from an earlier one. The switch
// happens in applyLoopEndLocked, when the playing loop reaches its end.
void TavrinSamplerAudioProcessor::queueLoopPadLocked(const PadAssignment& pad, LoopGroupState& group)
{
    group.queuedPad = pad.padIndex;
    statusMessage.show(StatusLine::Event::queuedLoop, pad.name);
    queuePadFeedbackLocked(pad.padIndex);
}

// Works in two passes: it marks and collects the presses that come due by the end of the block,
// then applies them once the visit is over. With a threshold of 48000, a press at sample 1000 is
// due at 49000, in the first block whose end reaches that sample. That exact position is passed
// on, so the grid point does not depend on where blocks begin.
void TavrinSamplerAudioProcessor::scanLongPressesLocked(juce::int64 blockStart, int numSamples)
{
    const auto threshold = LaunchGrid::longPressSamples(currentSampleRate, package.bpm);
    const auto blockEnd = blockStart + numSamples;

    longPressesDue.clear();
    pressStates.forEachHeld(
        [this, threshold, blockEnd](PressState& press)
        {
            if (!press.longPressHandled && press.pressSample + threshold <= blockEnd)
            {
                // Set even if applyLongPressLocked then does nothing, so each press is tried once
                // and not again in every later block.
                press.longPressHandled = true;
                longPressesDue.emplace_back(press, press.pressSample + threshold);
            }
        });

    for (const auto& [press, fireSample] : longPressesDue)
        applyLongPressLocked(press, fireSample);
}

// Three cases follow from the group's state. If this pad's loop is playing, a stop is scheduled;
// if another pad's loop is playing, this pad is queued behind it; if none is, a looping start is
// scheduled. Stutter mode suppresses the first and the last but still allows queueing.
void TavrinSamplerAudioProcessor::applyLongPressLocked(const PressState& press, juce::int64 fireSample)
{
    // The bank may have changed since the press: the pad now at that position decides.
    const auto* pad = playablePadLocked(press.padIndex);
    if (pad == nullptr || !LaunchGrid::isLoopLike(*pad, *clipForPadLocked(*pad)))
        return;

    auto& group = loopGroupForLocked(*pad);
    if (group.activePad == pad->padIndex)
    {
        if (stutterMode)
            return;
        const auto key = loopGroupKeyLocked(*pad);
        // Drops an earlier stop of the same group, so at most one is pending and the newest long
        // press sets its time.
        pendingTriggers.erase(std::remove_if(pendingTriggers.begin(), pendingTriggers.end(),
                                             [&key](const PendingTrigger& trigger)
                                             { return trigger.stop && trigger.groupKey == key; }),
                              pendingTriggers.end());
        pendingTriggers.push_back(PendingTrigger{group.activePad, -1,
                                                 LaunchGrid::nextGridPoint(fireSample, launchQuantumLocked()),
                                                 false, false, true, key});
        statusMessage.show(StatusLine::Event::stoppingLoop, pad->name);
    }
    else if (group.activePad >= 0)
    {
        queueLoopPadLocked(*pad, group);
    }
    else if (!stutterMode)
    {
        // This also replaces the plain start from the same press if it is still waiting. At 48000
        // Hz, 120 BPM and a one-bar grid of 96000 samples, a press at 10000 is queued for 96000;
        // its long press at 58000 swaps that for a looping start at 96000.
        schedulePadStartLocked(*pad, press.note, true, false, fireSample);
        statusMessage.show(StatusLine::Event::loopArmed, pad->name);
    }
}

// Ends the group's loop at once instead of at the clip's end, and drops the queued pad so that
// nothing takes over.
void TavrinSamplerAudioProcessor::fireStopLocked(const PendingTrigger& trigger)
{
    const auto found = loopGroups.find(trigger.groupKey);
    if (found == loopGroups.end())
        return;

    auto& group = found->second;
    // Both indexes are saved before the group is reset, because the feedback below still needs
    // them.
    const auto playingPad = group.activePad;
    const auto queuedPad = group.queuedPad;
    // Plain, non-looping voices of the same group play on.
    for (auto& voice : activeVoices)
        if (voice.active && voice.looping && voice.groupKey == trigger.groupKey)
            voice.active = false;
    group.activePad = -1;
    group.queuedPad = -1;

    if (playingPad >= 0)
        queuePadFeedbackLocked(playingPad);
    // The comparison avoids sending feedback twice for one pad.
    if (queuedPad >= 0 && queuedPad != playingPad)
        queuePadFeedbackLocked(queuedPad);
    statusMessage.show(StatusLine::Event::loopStopped);
}

// Called with a voice whose loop has run out: it either hands the voice to the queued pad or wraps
// it round to play on.
void TavrinSamplerAudioProcessor::applyLoopEndLocked(ActiveVoice& voice, int clipLength)
{
    if (const auto found = loopGroups.find(voice.groupKey);
        found != loopGroups.end() && found->second.queuedPad >= 0)
    {
        auto& group = found->second;
        // The queued pad may no longer be playable. Then the queue is cleared below and the
        // current loop goes on.
        const auto* next = playablePadLocked(group.queuedPad);
        if (next != nullptr)
        {
            // Read before the voice is overwritten, so that the pad that stops can still get its
            // feedback.
            const auto oldPad = voice.padIndex;
            const auto& clip = package.clips[static_cast<size_t>(next->clipIndex)];
            // The voice is reused in place, so old and new loop never sound together. A 44100 Hz
            // clip on a 48000 Hz output gets a rate of 0.91875.
            voice = ActiveVoice{next->clipIndex,
                                next->padIndex,
                                next->note,
                                0.0,
                                clip.sampleRate / currentSampleRate,
                                true,
                                true,
                                false,
                                loopGroupKeyLocked(*next)};
            group.activePad = next->padIndex;
            group.queuedPad = -1;
            statusMessage.show(StatusLine::Event::playing, next->name);
            queuePadFeedbackLocked(oldPad);
            queuePadFeedbackLocked(next->padIndex);
            return;
        }
        group.queuedPad = -1;
    }

    // Keeps the overshoot instead of jumping to zero, so the loop does not drift: position 1000.6
    // in a clip of 1000 becomes 0.6. The clip length must not be zero, as fmod would return NaN.
    voice.position = std::fmod(voice.position, static_cast<double>(clipLength));
}
