#include "PluginProcessor.h"

#include "launcher/HelperLauncher.h"

TavrinSamplerAudioProcessor::TavrinSamplerAudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    packageLoader.registerBasicFormats();
    initialiseHardwareControls();
}

TavrinSamplerAudioProcessor::~TavrinSamplerAudioProcessor()
{
    backgroundJobs.waitForAll();
}

void TavrinSamplerAudioProcessor::prepareToPlay(double sampleRate, int)
{
    const juce::ScopedLock lock(processorLock);
    currentSampleRate = sampleRate;
    reservePlaybackRoomLocked();
}

void TavrinSamplerAudioProcessor::reservePlaybackRoomLocked()
{
    activeVoices.reserve(reservedVoices);
    voiceStops.reserve(reservedVoices);
    pendingTriggers.reserve(reservedTriggers);
    longPressesDue.reserve(PadBank::numPads);
    feedbackQueue.ensureSize(reservedFeedbackBytes);
}

void TavrinSamplerAudioProcessor::releaseResources()
{
    const juce::ScopedLock lock(processorLock);
    resetPlaybackLocked();
}

void TavrinSamplerAudioProcessor::resetPlaybackLocked()
{
    activeVoices.clear();
    pendingTriggers.clear();
    // Idle groups read the same as absent ones; keeping the entries spares the audio thread from
    // making them again.
    for (auto& [key, group] : loopGroups)
        group = {};
    pressStates.clear();
    padActive.fill(false);
}

bool TavrinSamplerAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void TavrinSamplerAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const juce::ScopedLock lock(processorLock);
    const auto blockStart = sampleCounter;
    const auto numSamples = buffer.getNumSamples();

    for (const auto metadata : midi)
        handleMidiEventLocked(metadata.data, metadata.numBytes, blockStart + metadata.samplePosition);

    scanLongPressesLocked(blockStart, numSamples);

    std::sort(pendingTriggers.begin(), pendingTriggers.end(),
              [](const PendingTrigger& a, const PendingTrigger& b) { return a.startSample < b.startSample; });

    // Voices render in spans between trigger times so that every start and stop is sample-exact.
    for (int s = 0; s < numSamples;)
    {
        firePendingTriggersLocked(blockStart + s);
        auto spanEnd = numSamples;
        if (!pendingTriggers.empty())
            spanEnd = static_cast<int>(
                std::min<juce::int64>(numSamples, pendingTriggers.front().startSample - blockStart));
        renderSpanLocked(buffer, s, spanEnd);
        s = spanEnd;
    }

    activeVoices.erase(std::remove_if(activeVoices.begin(), activeVoices.end(),
                                      [](const ActiveVoice& voice) { return !voice.active; }),
                       activeVoices.end());

    padActive.fill(false);
    for (const auto& voice : activeVoices)
        if (voice.padIndex >= 0 && voice.padIndex < PadBank::numPads)
            padActive[static_cast<size_t>(voice.padIndex)] = true;

    if (numSamples > 0)
        midi.addEvents(feedbackQueue, 0, numSamples, 0);
    feedbackQueue.clear();

    sampleCounter += numSamples;
}

bool TavrinSamplerAudioProcessor::loadPackage(const juce::File& manifestFile, juce::String& error)
{
    SamplerPackage loaded;
    if (!packageLoader.loadPackageManifest(manifestFile, loaded, error))
    {
        const juce::ScopedLock lock(processorLock);
        statusMessage = error;
        return false;
    }
    swapPackageIn(loaded, "Analysis package loaded");
    return true;
}

void TavrinSamplerAudioProcessor::setStatusMessage(const juce::String& message)
{
    const juce::ScopedLock lock(processorLock);
    statusMessage = message;
}

void TavrinSamplerAudioProcessor::installPackage(SamplerPackage&& newPackage)
{
    auto incoming = std::move(newPackage);
    swapPackageIn(incoming, {});
}

void TavrinSamplerAudioProcessor::swapPackageIn(SamplerPackage& incoming, const juce::String& loadedStatus)
{
    // The key texts and group entries the audio thread will share are made before the lock is taken.
    LoopGroupKeys keys(incoming);
    std::map<juce::String, LoopGroupState> groups;
    for (const auto& [colour, key] : keys.byColour())
        groups.emplace(key, LoopGroupState{});

    {
        const juce::ScopedLock lock(processorLock);
        std::swap(package, incoming);
        std::swap(loopGroupKeys, keys);
        std::swap(loopGroups, groups);
        selectBankAfterLoadLocked(0);
        if (loadedStatus.isNotEmpty())
            statusMessage = loadedStatus;
        else
            statusMessage.keepOwnText();
    }
    // `incoming`, `keys` and `groups` now hold the old package and its tables: freeing them here,
    // after the lock is released, keeps the audio thread from waiting for the memory to be returned.
}

void TavrinSamplerAudioProcessor::selectBankAfterLoadLocked(int bank)
{
    currentBank = juce::jlimit(0, std::max(0, static_cast<int>(package.banks.size()) - 1), bank);
    resetPlaybackLocked();
    queueBankFeedbackLocked();
}

const PadBank* TavrinSamplerAudioProcessor::currentBankLocked() const
{
    if (package.banks.empty())
        return nullptr;
    const auto last = static_cast<int>(package.banks.size()) - 1;
    const auto position = currentBank < 0 ? 0 : std::min(currentBank, last);
    return &package.banks[static_cast<size_t>(position)];
}

const PadAssignment* TavrinSamplerAudioProcessor::padLocked(int padIndex) const
{
    const auto* bank = currentBankLocked();
    if (bank == nullptr || padIndex < 0 || padIndex >= PadBank::numPads)
        return nullptr;
    return &bank->pads[static_cast<size_t>(padIndex)];
}

const PadClip* TavrinSamplerAudioProcessor::clipForPadLocked(const PadAssignment& pad) const
{
    if (pad.clipIndex < 0 || pad.clipIndex >= static_cast<int>(package.clips.size()))
        return nullptr;
    return &package.clips[static_cast<size_t>(pad.clipIndex)];
}

const PadAssignment* TavrinSamplerAudioProcessor::playablePadLocked(int padIndex) const
{
    const auto* pad = padLocked(padIndex);
    if (pad == nullptr || pad->empty || clipForPadLocked(*pad) == nullptr)
        return nullptr;
    return pad;
}

bool TavrinSamplerAudioProcessor::anyActiveVoiceForPadLocked(int padIndex) const
{
    return std::any_of(activeVoices.begin(), activeVoices.end(),
                       [padIndex](const ActiveVoice& voice)
                       { return voice.active && voice.padIndex == padIndex; });
}

void TavrinSamplerAudioProcessor::queuePadFeedbackLocked(int padIndex)
{
    const auto* pad = padLocked(padIndex);
    if (pad == nullptr)
        return;
    const auto lit = anyActiveVoiceForPadLocked(padIndex);
    padActive[static_cast<size_t>(padIndex)] = lit;
    ControllerFeedback::addPadState(feedbackQueue, controllerProfile, *pad, lit);
}

void TavrinSamplerAudioProcessor::queueBankFeedbackLocked()
{
    const auto* bank = currentBankLocked();
    if (bank == nullptr)
        return;
    for (size_t i = 0; i < bank->pads.size(); ++i)
        ControllerFeedback::addPadState(feedbackQueue, controllerProfile, bank->pads[i], padActive[i]);
}

juce::String TavrinSamplerAudioProcessor::getSongTitle() const
{
    const juce::ScopedLock lock(processorLock);
    return package.songTitle.isEmpty() ? juce::String("No Track Loaded") : package.songTitle;
}

PadAssignment TavrinSamplerAudioProcessor::getPad(int padIndex) const
{
    const juce::ScopedLock lock(processorLock);
    const auto* pad = padLocked(padIndex);
    return pad != nullptr ? *pad : PadAssignment{};
}

PadClip TavrinSamplerAudioProcessor::getClipForPad(int padIndex) const
{
    const juce::ScopedLock lock(processorLock);
    const auto* pad = padLocked(padIndex);
    const auto* clip = pad != nullptr ? clipForPadLocked(*pad) : nullptr;
    return clip != nullptr ? *clip : PadClip{};
}

const juce::Array<float>* TavrinSamplerAudioProcessor::getPadWaveformLocked(int padIndex) const
{
    const auto* pad = padLocked(padIndex);
    const auto* clip = pad != nullptr ? clipForPadLocked(*pad) : nullptr;
    return clip != nullptr ? &clip->waveform : nullptr;
}

float TavrinSamplerAudioProcessor::getPlayheadProgressLocked(int padIndex) const
{
    auto progress = 0.0;
    for (const auto& voice : activeVoices)
    {
        if (!voice.active || voice.padIndex != padIndex || voice.clipIndex < 0 ||
            voice.clipIndex >= static_cast<int>(package.clips.size()))
            continue;
        const auto length = package.clips[static_cast<size_t>(voice.clipIndex)].audio.getNumSamples();
        if (length > 0)
            progress = juce::jlimit(0.0, 1.0, voice.position / length);
    }
    return static_cast<float>(progress);
}

bool TavrinSamplerAudioProcessor::runSamplerExportForFolder(const juce::File& songFolder, juce::String& error)
{
    return HelperLauncher::runSamplerExport(songFolder, HelperPlaces::defaultPlaces(), error);
}

juce::File TavrinSamplerAudioProcessor::resolveManifestForSource(const juce::File& source)
{
    return HelperLauncher::resolveManifestForSource(source);
}
