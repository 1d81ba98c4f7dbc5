// Pad presses and releases, trigger firing and the voice renderer.
#include "engine/SamplerEngine.h"

void SamplerEngine::pressPad(int padIndex, int note, juce::int64 pressSample, int velocity)
{
    const auto* pad = playablePad(padIndex);
    if (pad == nullptr)
        return;

    const auto pressNote = note < 0 ? pad->note : note;
    lastTriggeredPad = pad->padIndex;
    const auto gain = VelocityCurves::gainFor(velocityCurve, velocity);
    pressStates.hold(PressState{pad->padIndex, pressNote, pressSample, false, stutterMode, gain});
    decidePress(*pad, pressNote, pressSample, gain);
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
            cutVoice(voice);
}

void SamplerEngine::cutVoice(ActiveVoice& voice) const noexcept
{
    if (voice.active && !voice.isFading())
        voice.fadeRemaining = cutFadeSamples;
}

void SamplerEngine::addVoice(const ActiveVoice& voice)
{
    if (activeVoices.size() == activeVoices.capacity())
    {
        const auto oldestFade = std::find_if(activeVoices.begin(), activeVoices.end(),
                                             [](const ActiveVoice& v) { return v.isFading() || !v.active; });
        if (oldestFade == activeVoices.end())
            return;
        activeVoices.erase(oldestFade);
    }
    activeVoices.push_back(voice);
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
        if ((voice.padIndex == padIndex && (trigger.looping || !voice.looping)) ||
            (trigger.looping && voice.looping && voice.groupKey == groupKey))
            cutVoice(voice);

    if (trigger.looping)
    {
        auto& group = loopGroups[groupKey];
        group.activePad = padIndex;
        group.queuedPad = -1;
    }

    auto voice = ActiveVoice{pad->clipIndex,
                             padIndex,
                             trigger.note < 0 ? pad->note : trigger.note,
                             0.0,
                             clip->sampleRate / currentSampleRate,
                             trigger.looping,
                             true,
                             trigger.gated,
                             groupKey,
                             trigger.gain};
    voice.anchorPpq = std::isnan(trigger.gridPpq) ? hostPpqAt(trigger.startSample) : trigger.gridPpq;
    chooseLoopAudio(voice);
    addVoice(voice);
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
        *next = handleClipEnd(voice, sample) ? renderVoiceUntilClipEnd(voice, buffer, sample, to) : to;
    }
}

namespace
{
// Where a voice reads and writes during one run of samples.
struct VoiceRun
{
    const float* const* clipChannels;
    int lastClipChannel;
    float* const* outputChannels;
    int numOutputs;
    double increment;
};

// Adds one sample of the voice at `position`, interpolating towards the next sample of the clip,
// or holding the clip's last sample at its end.
inline void addSample(const VoiceRun& run, int length, double position, float gain, int s) noexcept
{
    const auto i = static_cast<int>(position);
    const auto fraction = static_cast<float>(position - i);
    const auto j = std::min(i + 1, length - 1);
    for (int c = 0; c < run.numOutputs; ++c)
    {
        const auto* samples = run.clipChannels[std::min(c, run.lastClipChannel)];
        run.outputChannels[c][s] += (samples[i] + fraction * (samples[j] - samples[i])) * gain;
    }
}

// Adds the voice at a steady gain from sample `s` on, for as long as the span lasts (`end`) and
// the next sample of the clip lies inside it (`position` below `lastStart`). Stereo output, the
// common case, runs with both channels' pointers hoisted; the sums are those of `addSample`.
// Returns the first sample not rendered; `position` moves along.
inline int addSteadyRun(const VoiceRun& run, double lastStart, float gain, double& position, int s,
                        int end) noexcept
{
    if (run.numOutputs == 2)
    {
        const auto* left = run.clipChannels[0];
        const auto* right = run.clipChannels[std::min(1, run.lastClipChannel)];
        auto* outLeft = run.outputChannels[0];
        auto* outRight = run.outputChannels[1];
        for (; s < end && position < lastStart; ++s)
        {
            const auto i = static_cast<int>(position);
            const auto fraction = static_cast<float>(position - i);
            outLeft[s] += (left[i] + fraction * (left[i + 1] - left[i])) * gain;
            outRight[s] += (right[i] + fraction * (right[i + 1] - right[i])) * gain;
            position += run.increment;
        }
        return s;
    }
    for (; s < end && position < lastStart; ++s)
    {
        const auto i = static_cast<int>(position);
        const auto fraction = static_cast<float>(position - i);
        for (int c = 0; c < run.numOutputs; ++c)
        {
            const auto* samples = run.clipChannels[std::min(c, run.lastClipChannel)];
            run.outputChannels[c][s] += (samples[i] + fraction * (samples[i + 1] - samples[i])) * gain;
        }
        position += run.increment;
    }
    return s;
}
} // namespace

int SamplerEngine::renderVoiceUntilClipEnd(ActiveVoice& voice, juce::AudioBuffer<float>& buffer, int from,
                                           int to)
{
    if (!voice.active || voice.clipIndex < 0 || voice.clipIndex >= static_cast<int>(package.clips.size()))
        return to;

    const auto& audio = voiceAudio(voice);
    const auto length = audio.getNumChannels() > 0 ? audio.getNumSamples() : 0;
    if (length <= 0)
    {
        voice.active = false;
        return to;
    }

    const VoiceRun run{audio.getArrayOfReadPointers(), audio.getNumChannels() - 1,
                       buffer.getArrayOfWritePointers(), buffer.getNumChannels(), voice.increment};
    // Below this position a sample and its successor both lie inside the clip.
    const auto lastStart = static_cast<double>(length - 1);
    const auto fadeStep = 1.0f / static_cast<float>(cutFadeSamples);
    auto position = voice.position;

    for (int s = from; s < to;)
    {
        if (!voice.isFading() && length > 1)
        {
            s = addSteadyRun(run, lastStart, voice.gain, position, s, to);
            if (s == to)
                break;
        }
        // The clip's last sample, or a fade, whose gain changes on every sample.
        if (static_cast<int>(position) >= length)
        {
            voice.position = position;
            return s;
        }
        auto gain = voice.gain;
        if (voice.isFading())
        {
            // Linear to zero: the step a cut adds is at most the voice's level over the fade length.
            if (--voice.fadeRemaining == 0)
            {
                voice.active = false;
                return to;
            }
            gain *= static_cast<float>(voice.fadeRemaining) * fadeStep;
        }
        addSample(run, length, position, gain, s);
        position += voice.increment;
        ++s;
    }
    voice.position = position;
    return to;
}

bool SamplerEngine::handleClipEnd(ActiveVoice& voice, int sample)
{
    const auto clipLength = voiceAudio(voice).getNumSamples();
    if (voice.isFading())
    {
        // A cut voice has left its pad and group: it ends or wraps without telling anyone.
        voice.active = voice.looping;
        voice.position = std::fmod(voice.position, static_cast<double>(clipLength));
        return voice.looping;
    }
    if (!voice.looping)
    {
        endOneShot(voice);
        return false;
    }
    applyLoopEnd(voice, clipLength, sample);
    return true;
}

void SamplerEngine::endOneShot(ActiveVoice& voice)
{
    voice.active = false;
    queuePadFeedback(voice.padIndex);
}
