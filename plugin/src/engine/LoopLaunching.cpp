// Launch quantisation, loop groups, long presses and stutter decisions.
#include "engine/LaunchGrid.h"
#include "engine/SamplerEngine.h"

juce::int64 SamplerEngine::launchQuantum() const
{
    return LaunchGrid::quantumSamples(
        currentSampleRate, LaunchGrid::gridBeats(launchQuantizationBeats, package.beatsPerBar), package.bpm);
}

SamplerEngine::LaunchPoint SamplerEngine::nextLaunchPoint(juce::int64 referenceSample) const
{
    if (!hostPosition)
        return {LaunchGrid::nextGridPoint(referenceSample, launchQuantum())};

    // A grid point within half a sample of the press counts as passed, as on the own clock.
    const auto halfSample = 0.5 / samplesPerHostQuarter();
    const auto point = HostGrid::nextGridPoint(*hostPosition, launchQuantizationBeats,
                                               hostPpqAt(referenceSample), halfSample);
    return {std::max(referenceSample + 1, sampleAtHostPpq(point)), point};
}

juce::String SamplerEngine::loopGroupKey(const PadAssignment& pad) const
{
    return loopGroupKeys.keyFor(pad);
}

LoopGroupState& SamplerEngine::loopGroupFor(const PadAssignment& pad)
{
    return loopGroups[loopGroupKey(pad)];
}

void SamplerEngine::decidePress(const PadAssignment& pad, int note, juce::int64 pressSample, float gain)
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
            queueLoopPad(pad, group, gain);
        }
        return;
    }
    if (loopLike && togglesLoops())
    {
        schedulePadStart(pad, note, true, false, pressSample, gain);
        statusMessage.show(StatusLine::Event::loopArmed, pad.name);
        return;
    }

    schedulePadStart(pad, note, false, stutterMode, pressSample, gain);
    statusMessage.show(StatusLine::Event::queued, pad.name, launchQuantizationBeats);
}

void SamplerEngine::schedulePadStart(const PadAssignment& pad, int note, bool looping, bool gated,
                                     juce::int64 referenceSample, float gain)
{
    cancelPendingStartsForPad(pad.padIndex, false);
    const auto start = nextLaunchPoint(referenceSample);
    pendingTriggers.push_back(PendingTrigger{pad.padIndex, note < 0 ? pad.note : note, start.sample, looping,
                                             gated, false, loopGroupKey(pad), gain, start.gridPpq});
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

void SamplerEngine::queueLoopPad(const PadAssignment& pad, LoopGroupState& group, float gain)
{
    group.queuedPad = pad.padIndex;
    group.queuedGain = gain;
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
        queueLoopPad(*pad, group, press.gain);
    }
    else if (!stutterMode)
    {
        schedulePadStart(*pad, press.note, true, false, fireSample, press.gain);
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
    const auto stop = nextLaunchPoint(referenceSample);
    pendingTriggers.push_back(PendingTrigger{pad.padIndex, -1, stop.sample, false, false, true, key,
                                             VelocityCurves::fixedGain, stop.gridPpq});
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
        if (voice.looping && voice.groupKey == trigger.groupKey)
            cutVoice(voice);
    group.activePad = -1;
    group.queuedPad = -1;

    if (playingPad >= 0)
        queuePadFeedback(playingPad);
    if (queuedPad >= 0 && queuedPad != playingPad)
        queuePadFeedback(queuedPad);
    statusMessage.show(StatusLine::Event::loopStopped);
}

void SamplerEngine::applyLoopEnd(ActiveVoice& voice, int clipLength, int sample)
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
                                loopGroupKey(*next),
                                group.queuedGain};
            voice.anchorPpq = hostPpqAt(sampleCounter + sample);
            chooseLoopAudio(voice);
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
    // A stretched copy made since the last cycle, or the host's tempo change, takes effect here.
    chooseLoopAudio(voice);
}
