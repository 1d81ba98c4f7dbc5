#include "engine/SamplerEngine.h"

SamplerEngine::InstalledPackage::InstalledPackage(SamplerPackage decoded)
    : package(std::move(decoded)), loopGroupKeys(package)
{
    // The key texts and group entries the audio thread will share are made here, before the swap.
    for (const auto& [colour, key] : loopGroupKeys.byColour())
        loopGroups.emplace(key, LoopGroupState{});
}

SamplerEngine::SamplerEngine() : hardwareControls(HardwareControls::makeDefaultControls()) {}

SamplerEngine::~SamplerEngine()
{
    delete stretchedLoops;
    delete retiringLoops;
}

void SamplerEngine::prepare(double sampleRate)
{
    currentSampleRate = sampleRate;
    cutFadeSamples = std::max(1, static_cast<int>(std::lround(sampleRate * cutFadeSeconds)));
    reservePlaybackRoom();
}

void SamplerEngine::reservePlaybackRoom()
{
    activeVoices.reserve(reservedVoices);
    voiceStops.reserve(reservedVoices);
    pendingTriggers.reserve(reservedTriggers);
    longPressesDue.reserve(PadBank::numPads);
    feedbackQueue.ensureSize(reservedFeedbackBytes);
    // A second cut may come while the first one's tail still plays, hence room for two fades.
    cutTail.setSize(cutTailChannels, 2 * cutFadeSamples);
    cutTail.clear();
    cutTailLength = 0;
    cutTailRead = 0;
}

void SamplerEngine::release()
{
    resetPlayback();
}

void SamplerEngine::resetPlayback()
{
    fadeOutEverything();
    activeVoices.clear();
    pendingTriggers.clear();
    // Idle groups read the same as absent ones; keeping the entries spares the audio thread from
    // making them again.
    for (auto& [key, group] : loopGroups)
        group = {};
    pressStates.clear();
    padActive.fill(false);
}

void SamplerEngine::render(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto blockStart = sampleCounter;
    const auto numSamples = buffer.getNumSamples();
    mixCutTail(buffer);
    followHost(numSamples);
    followHostTempoWithLoops();

    for (const auto metadata : midi)
        handleMidiEvent(metadata.data, metadata.numBytes, blockStart + metadata.samplePosition);

    scanLongPresses(blockStart, numSamples);

    std::sort(pendingTriggers.begin(), pendingTriggers.end(),
              [](const PendingTrigger& a, const PendingTrigger& b) { return a.startSample < b.startSample; });

    // Voices render in spans between trigger times so that every start and stop is sample-exact.
    for (int s = 0; s < numSamples;)
    {
        firePendingTriggers(blockStart + s);
        auto spanEnd = numSamples;
        if (!pendingTriggers.empty())
            spanEnd = static_cast<int>(
                std::min<juce::int64>(numSamples, pendingTriggers.front().startSample - blockStart));
        renderSpan(buffer, s, spanEnd);
        s = spanEnd;
    }

    activeVoices.erase(std::remove_if(activeVoices.begin(), activeVoices.end(),
                                      [](const ActiveVoice& voice) { return !voice.active; }),
                       activeVoices.end());

    padActive.fill(false);
    for (const auto& voice : activeVoices)
        if (voice.isSounding() && voice.padIndex >= 0 && voice.padIndex < PadBank::numPads)
            padActive[static_cast<size_t>(voice.padIndex)] = true;

    if (numSamples > 0)
        midi.addEvents(feedbackQueue, 0, numSamples, 0);
    feedbackQueue.clear();

    sampleCounter += numSamples;
}

SamplerEngine::InstalledPackage SamplerEngine::swapPackage(InstalledPackage incoming,
                                                           const juce::String& loadedStatus)
{
    // The voices' fade-outs need the clips of the package they play.
    fadeOutEverything();
    std::swap(package, incoming.package);
    std::swap(loopGroupKeys, incoming.loopGroupKeys);
    std::swap(loopGroups, incoming.loopGroups);
    ++packageGeneration;
    selectBankAfterLoad(0);
    if (loadedStatus.isNotEmpty())
        statusMessage = loadedStatus;
    else
        statusMessage.keepOwnText();
    return incoming;
}

void SamplerEngine::selectBankAfterLoad(int bank)
{
    currentBank = juce::jlimit(0, std::max(0, static_cast<int>(package.banks.size()) - 1), bank);
    resetPlayback();
    queueBankFeedback();
}

void SamplerEngine::setMidiLearn(bool on)
{
    midiLearnActive = on;
    learnTargetId.clear();
}

void SamplerEngine::setControls(std::vector<HardwareControl> controls)
{
    hardwareControls = std::move(controls);
}

const PadBank* SamplerEngine::currentBankPads() const
{
    if (package.banks.empty())
        return nullptr;
    const auto last = static_cast<int>(package.banks.size()) - 1;
    const auto position = currentBank < 0 ? 0 : std::min(currentBank, last);
    return &package.banks[static_cast<size_t>(position)];
}

const PadAssignment* SamplerEngine::getPad(int padIndex) const
{
    const auto* bank = currentBankPads();
    if (bank == nullptr || padIndex < 0 || padIndex >= PadBank::numPads)
        return nullptr;
    return &bank->pads[static_cast<size_t>(padIndex)];
}

const PadClip* SamplerEngine::clipForPad(const PadAssignment& pad) const
{
    if (pad.clipIndex < 0 || pad.clipIndex >= static_cast<int>(package.clips.size()))
        return nullptr;
    return &package.clips[static_cast<size_t>(pad.clipIndex)];
}

const PadClip* SamplerEngine::getClipForPad(int padIndex) const
{
    const auto* pad = getPad(padIndex);
    return pad != nullptr ? clipForPad(*pad) : nullptr;
}

const PadAssignment* SamplerEngine::playablePad(int padIndex) const
{
    const auto* pad = getPad(padIndex);
    if (pad == nullptr || pad->empty || clipForPad(*pad) == nullptr)
        return nullptr;
    return pad;
}

bool SamplerEngine::anyActiveVoiceForPad(int padIndex) const
{
    return std::any_of(activeVoices.begin(), activeVoices.end(),
                       [padIndex](const ActiveVoice& voice)
                       { return voice.isSounding() && voice.padIndex == padIndex; });
}

void SamplerEngine::queuePadFeedback(int padIndex)
{
    const auto* pad = getPad(padIndex);
    if (pad == nullptr)
        return;
    const auto lit = anyActiveVoiceForPad(padIndex);
    padActive[static_cast<size_t>(padIndex)] = lit;
    ControllerFeedback::addPadState(feedbackQueue, controllerProfile, *pad, lit);
}

void SamplerEngine::queueBankFeedback()
{
    const auto* bank = currentBankPads();
    if (bank == nullptr)
        return;
    for (size_t i = 0; i < bank->pads.size(); ++i)
        ControllerFeedback::addPadState(feedbackQueue, controllerProfile, bank->pads[i], padActive[i]);
}

bool SamplerEngine::isPadLit(int padIndex) const noexcept
{
    return padIndex >= 0 && padIndex < PadBank::numPads && padActive[static_cast<size_t>(padIndex)];
}

std::bitset<PadBank::numPads> SamplerEngine::getQueuedPads() const noexcept
{
    std::bitset<PadBank::numPads> queued;
    for (const auto& [key, group] : loopGroups)
        if (group.queuedPad >= 0 && group.queuedPad < PadBank::numPads)
            queued.set(static_cast<size_t>(group.queuedPad));
    return queued;
}

const juce::Array<float>* SamplerEngine::getPadWaveform(int padIndex) const
{
    const auto* clip = getClipForPad(padIndex);
    return clip != nullptr ? &clip->waveform : nullptr;
}

float SamplerEngine::getPlayheadProgress(int padIndex) const
{
    auto progress = 0.0;
    for (const auto& voice : activeVoices)
    {
        if (!voice.isSounding() || voice.padIndex != padIndex || voice.clipIndex < 0 ||
            voice.clipIndex >= static_cast<int>(package.clips.size()))
            continue;
        const auto length = voiceAudio(voice).getNumSamples();
        if (length > 0)
            progress = juce::jlimit(0.0, 1.0, voice.position / length);
    }
    return static_cast<float>(progress);
}

float SamplerEngine::getControlValue(const juce::String& controlId) const
{
    for (const auto& control : hardwareControls)
        if (control.id == controlId)
            return control.value;
    return 0.0f;
}

void SamplerEngine::fadeOutEverything()
{
    if (activeVoices.empty() || cutTail.getNumSamples() < cutFadeSamples)
        return;

    // What is left of an earlier tail moves to the front and the new fades are added on top.
    const auto unread = cutTailLength - cutTailRead;
    for (int c = 0; c < cutTail.getNumChannels(); ++c)
    {
        auto* samples = cutTail.getWritePointer(c);
        std::copy(samples + cutTailRead, samples + cutTailLength, samples);
        std::fill(samples + unread, samples + cutTail.getNumSamples(), 0.0f);
    }
    cutTailRead = 0;
    cutTailLength = std::max(unread, cutFadeSamples);

    for (auto& voice : activeVoices)
        cutVoice(voice);
    renderSpan(cutTail, 0, cutFadeSamples);
    activeVoices.clear();
}

void SamplerEngine::mixCutTail(juce::AudioBuffer<float>& buffer)
{
    const auto count = std::min(buffer.getNumSamples(), cutTailLength - cutTailRead);
    if (count <= 0)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.addFrom(c, 0, cutTail, std::min(c, cutTailChannels - 1), cutTailRead, count);
    cutTailRead += count;
}
