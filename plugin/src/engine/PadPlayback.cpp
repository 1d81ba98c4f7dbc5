// Pad presses and releases, trigger firing and the per-sample voice renderer.
#include "engine/SamplerEngine.h"

void SamplerEngine::pressPad(int padIndex, int note, juce::int64 pressSample)
{
    const auto* pad = playablePad(padIndex);
    if (pad == nullptr)
        return;

    const auto pressNote = note < 0 ? pad->note : note;
    lastTriggeredPad = pad->padIndex;
    pressStates.hold(PressState{pad->padIndex, pressNote, pressSample, false, stutterMode});
    decidePress(*pad, pressNote, pressSample);
}

void SamplerEngine::releasePad(int padIndex, int note)
{
    if (padIndex < 0 && note >= 0)
    {
        padIndex = pressStates.padHeldWithNote(note);
        if (padIndex < 0)
            return;
    }
    if (padIndex < 0)
        return;

    if (const auto released = pressStates.release(padIndex))
    {
        if (released->stutterAtPress)
            stopGatedSound(padIndex);
    }
    else if (stutterMode)
    {
        stopGatedSound(padIndex);
    }

    queuePadFeedback(padIndex);
}

void SamplerEngine::stopGatedSound(int padIndex)
{
    cancelPendingStartsForPad(padIndex, true);
    for (auto& voice : activeVoices)
        if (voice.padIndex == padIndex && voice.gated)
            voice.active = false;
}

void SamplerEngine::firePendingTriggers(juce::int64 sample)
{
    while (!pendingTriggers.empty() && pendingTriggers.front().startSample <= sample)
    {
        const auto trigger = pendingTriggers.front();
        pendingTriggers.erase(pendingTriggers.begin());
        if (trigger.stop)
            fireStop(trigger);
        else
            fireStart(trigger);
    }
}

void SamplerEngine::fireStart(const PendingTrigger& trigger)
{
    const auto* pad = getPad(trigger.padIndex);
    const auto* clip = pad != nullptr ? clipForPad(*pad) : nullptr;
    if (clip == nullptr)
        return;

    const auto padIndex = trigger.padIndex;
    const auto groupKey = loopGroupKey(*pad);

    for (auto& voice : activeVoices)
        if (voice.padIndex == padIndex && (trigger.looping || !voice.looping))
            voice.active = false;

    if (trigger.looping)
    {
        activeVoices.erase(std::remove_if(activeVoices.begin(), activeVoices.end(),
                                          [&groupKey](const ActiveVoice& voice)
                                          { return voice.looping && voice.groupKey == groupKey; }),
                           activeVoices.end());
        auto& group = loopGroups[groupKey];
        group.activePad = padIndex;
        group.queuedPad = -1;
    }

    activeVoices.push_back(ActiveVoice{pad->clipIndex, padIndex, trigger.note < 0 ? pad->note : trigger.note,
                                       0.0, clip->sampleRate / currentSampleRate, trigger.looping, true,
                                       trigger.gated, groupKey});
    queuePadFeedback(padIndex);
    // The press said "Queued" or "Loop armed"; from the grid point on the pad plays, and the status
    // says so unless something newer has replaced that line meanwhile.
    if (statusMessage.isShowing(StatusLine::Event::queued, pad->name) ||
        statusMessage.isShowing(StatusLine::Event::loopArmed, pad->name))
        statusMessage.show(StatusLine::Event::playing, pad->name);
}

void SamplerEngine::renderSpan(juce::AudioBuffer<float>& buffer, int from, int to)
{
    // Each voice renders in a tight loop up to its next clip end. Clip ends have side effects (LED
    // messages, loop hand-overs, status texts) that must happen in sample order and, within one
    // sample, in voice order, so they are applied here one at a time, earliest first.
    voiceStops.resize(activeVoices.size());
    for (size_t v = 0; v < activeVoices.size(); ++v)
        voiceStops[v] = renderVoiceUntilClipEnd(activeVoices[v], buffer, from, to);

    for (;;)
    {
        const auto next = std::min_element(voiceStops.begin(), voiceStops.end());
        if (next == voiceStops.end() || *next >= to)
            return;
        auto& voice = activeVoices[static_cast<size_t>(next - voiceStops.begin())];
        const auto sample = *next;
        *next = handleClipEnd(voice) ? renderVoiceUntilClipEnd(voice, buffer, sample, to) : to;
    }
}

int SamplerEngine::renderVoiceUntilClipEnd(ActiveVoice& voice, juce::AudioBuffer<float>& buffer, int from,
                                           int to)
{
    if (!voice.active || voice.clipIndex < 0 || voice.clipIndex >= static_cast<int>(package.clips.size()))
        return to;

    const auto& audio = package.clips[static_cast<size_t>(voice.clipIndex)].audio;
    const auto length = audio.getNumChannels() > 0 ? audio.getNumSamples() : 0;
    if (length <= 0)
    {
        voice.active = false;
        return to;
    }

    const auto* const* clipChannels = audio.getArrayOfReadPointers();
    auto* const* outputChannels = buffer.getArrayOfWritePointers();
    const auto numOutputs = buffer.getNumChannels();
    const auto lastClipChannel = audio.getNumChannels() - 1;
    auto position = voice.position;

    for (int s = from; s < to; ++s)
    {
        const auto i = static_cast<int>(position);
        if (i >= length)
        {
            voice.position = position;
            return s;
        }
        const auto fraction = static_cast<float>(position - i);
        const auto j = std::min(i + 1, length - 1);
        for (int c = 0; c < numOutputs; ++c)
        {
            const auto* samples = clipChannels[std::min(c, lastClipChannel)];
            outputChannels[c][s] += (samples[i] + fraction * (samples[j] - samples[i])) * voiceGain;
        }
        position += voice.increment;
    }
    voice.position = position;
    return to;
}

bool SamplerEngine::handleClipEnd(ActiveVoice& voice)
{
    if (!voice.looping)
    {
        endOneShot(voice);
        return false;
    }
    const auto& audio = package.clips[static_cast<size_t>(voice.clipIndex)].audio;
    applyLoopEnd(voice, audio.getNumSamples());
    return true;
}

void SamplerEngine::endOneShot(ActiveVoice& voice)
{
    voice.active = false;
    queuePadFeedback(voice.padIndex);
}
