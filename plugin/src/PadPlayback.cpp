// Pad presses and releases, trigger firing and the per-sample voice renderer.
#include "PluginProcessor.h"

// Entry point for callers that do not hold processorLock. The note of -1 stands for the pad's own
// note, and the press is dated at the current sample.
void TavrinSamplerAudioProcessor::triggerPad(int padIndex)
{
    const juce::ScopedLock lock(processorLock);
    triggerPadLocked(padIndex, -1, sampleCounter);
}

void TavrinSamplerAudioProcessor::triggerPadLocked(int padIndex, int note, juce::int64 pressSample)
{
    const auto* pad = playablePadLocked(padIndex);
    if (pad == nullptr)
        return;

    const auto pressNote = note < 0 ? pad->note : note;
    lastTriggeredPad = pad->padIndex;
    // The stutter setting is stored with the press, so the release acts on the mode the pad was
    // pressed in, even if the user has switched modes since.
    pressStates.hold(PressState{pad->padIndex, pressNote, pressSample, false, stutterMode});
    decidePressLocked(*pad, pressNote, pressSample);
}

// The pad is named either by its index or, with a negative index, by the note that pressed it. The
// lookup goes through the held presses, not the bank's note assignments, and a note that holds no
// pad is ignored.
void TavrinSamplerAudioProcessor::releasePadLocked(int padIndex, int note)
{
    if (padIndex < 0 && note >= 0)
    {
        padIndex = pressStates.padHeldWithNote(note);
        if (padIndex < 0)
            return;
    }
    if (padIndex < 0)
        return;

    // With a recorded press, the mode at the time of the press decides whether sound stops.
    // Without one, the current mode is the fallback.
    if (const auto released = pressStates.release(padIndex))
    {
        if (released->stutterAtPress)
            stopGatedSoundLocked(padIndex);
    }
    else if (stutterMode)
    {
        stopGatedSoundLocked(padIndex);
    }

    queuePadFeedbackLocked(padIndex);
}

// Pending starts are cancelled as well as sounding voices, otherwise a start waiting for its
// launch time could sound after the release. Voices are just marked inactive here and stay in the
// list.
void TavrinSamplerAudioProcessor::stopGatedSoundLocked(int padIndex)
{
    cancelPendingStartsForPadLocked(padIndex, true);
    for (auto& voice : activeVoices)
        if (voice.padIndex == padIndex && voice.gated)
            voice.active = false;
}

void TavrinSamplerAudioProcessor::firePendingTriggersLocked(juce::int64 sample)
{
    // Relies on pendingTriggers being ordered by startSample, since only the front is tested.
    // Overdue triggers fire too: a call for sample 100 also fires one set for 90.
    while (!pendingTriggers.empty() && pendingTriggers.front().startSample <= sample)
    {
        // Copied before the erase, which would invalidate a reference to the front.
        const auto trigger = pendingTriggers.front();
        pendingTriggers.erase(pendingTriggers.begin());
        if (trigger.stop)
            fireStopLocked(trigger);
        else
            fireStartLocked(trigger);
    }
}

void TavrinSamplerAudioProcessor::fireStartLocked(const PendingTrigger& trigger)
{
    const auto* pad = padLocked(trigger.padIndex);
    const auto* clip = pad != nullptr ? clipForPadLocked(*pad) : nullptr;
    if (clip == nullptr)
        return;

    const auto padIndex = trigger.padIndex;
    const auto groupKey = loopGroupKeyLocked(*pad);

    // A new loop silences every voice of its pad, while a one-shot silences the pad's other
    // one-shots and lets its loop run on.
    for (auto& voice : activeVoices)
        if (voice.padIndex == padIndex && (trigger.looping || !voice.looping))
            voice.active = false;

    if (trigger.looping)
    {
        // A loop group sounds one loop at a time, so loops of the same group are removed whichever
        // pad started them. The group then records this pad as active with nothing queued.
        activeVoices.erase(std::remove_if(activeVoices.begin(), activeVoices.end(),
                                          [&groupKey](const ActiveVoice& voice)
                                          { return voice.looping && voice.groupKey == groupKey; }),
                           activeVoices.end());
        auto& group = loopGroups[groupKey];
        group.activePad = padIndex;
        group.queuedPad = -1;
    }

    // The voice starts at position 0 and advances by the ratio of the sample rates: a 44100 Hz
    // clip in a 48000 Hz session moves 0.91875 clip samples per output sample, which keeps its
    // pitch.
    activeVoices.push_back(ActiveVoice{pad->clipIndex, padIndex, trigger.note < 0 ? pad->note : trigger.note,
                                       0.0, clip->sampleRate / currentSampleRate, trigger.looping, true,
                                       trigger.gated, groupKey});
    queuePadFeedbackLocked(padIndex);
}

void TavrinSamplerAudioProcessor::renderSpanLocked(juce::AudioBuffer<float>& buffer, int from, int to)
{
    // Each voice renders in a tight loop up to its next clip end. Clip ends have side effects (LED
    // messages, loop hand-overs, status texts) that must happen in sample order and, within one
    // sample, in voice order, so they are applied here one at a time, earliest first.
    voiceStops.resize(activeVoices.size());
    // Entry v of voiceStops belongs to voice v, so activeVoices must keep its size and order until
    // this function returns.
    for (size_t v = 0; v < activeVoices.size(); ++v)
        voiceStops[v] = renderVoiceUntilClipEndLocked(activeVoices[v], buffer, from, to);

    for (;;)
    {
        // For equal stops min_element returns the first, which gives the voice order within a
        // sample. A stop equal to the span's end means that voice has nothing left to do.
        const auto next = std::min_element(voiceStops.begin(), voiceStops.end());
        if (next == voiceStops.end() || *next >= to)
            return;
        auto& voice = activeVoices[static_cast<size_t>(next - voiceStops.begin())];
        // Rendering resumes at the very sample where the clip ended, because that sample has not
        // been written for this voice yet.
        const auto sample = *next;
        *next = handleClipEndLocked(voice) ? renderVoiceUntilClipEndLocked(voice, buffer, sample, to) : to;
    }
}

// Mixes one voice into the buffer and returns the output sample at which its clip ran out, or the
// end of the span if it did not. It leaves what happens at a clip end to the caller.
int TavrinSamplerAudioProcessor::renderVoiceUntilClipEndLocked(ActiveVoice& voice,
                                                               juce::AudioBuffer<float>& buffer, int from,
                                                               int to)
{
    if (!voice.active || voice.clipIndex < 0 || voice.clipIndex >= static_cast<int>(package.clips.size()))
        return to;

    const auto& audio = package.clips[static_cast<size_t>(voice.clipIndex)].audio;
    const auto length = audio.getNumChannels() > 0 ? audio.getNumSamples() : 0;
    // A clip without audio would count as ended at every sample, so its voice is switched off
    // instead.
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
            // Any overshoot is kept: with a length of 100 the stored position may be 100.4.
            voice.position = position;
            return s;
        }
        const auto fraction = static_cast<float>(position - i);
        // The neighbour is capped at the last sample, so interpolation never reads past the clip.
        // At position 10.25 the result is three quarters of sample 10 and one quarter of sample
        // 11.
        const auto j = std::min(i + 1, length - 1);
        for (int c = 0; c < numOutputs; ++c)
        {
            // Outputs beyond the clip's channels reuse its last one, so a mono clip plays on both
            // sides of a stereo output.
            const auto* samples = clipChannels[std::min(c, lastClipChannel)];
            outputChannels[c][s] += (samples[i] + fraction * (samples[j] - samples[i])) * voiceGain;
        }
        position += voice.increment;
    }
    voice.position = position;
    return to;
}

// Returns whether the voice should go on rendering within the span. If the loop handling leaves it
// inactive, the next render call returns at once.
bool TavrinSamplerAudioProcessor::handleClipEndLocked(ActiveVoice& voice)
{
    if (!voice.looping)
    {
        endOneShotLocked(voice);
        return false;
    }
    const auto& audio = package.clips[static_cast<size_t>(voice.clipIndex)].audio;
    applyLoopEndLocked(voice, audio.getNumSamples());
    return true;
}

void TavrinSamplerAudioProcessor::endOneShotLocked(ActiveVoice& voice)
{
    voice.active = false;
    queuePadFeedbackLocked(voice.padIndex);
}
