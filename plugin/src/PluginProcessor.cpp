#include "PluginProcessor.h"

#include "engine/LaunchGrid.h"
#include "launcher/HelperLauncher.h"

TavrinSamplerAudioProcessor::TavrinSamplerAudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    packageLoader.registerBasicFormats();
    engine.setLoopStretcher(&loopStretcher);
}

TavrinSamplerAudioProcessor::~TavrinSamplerAudioProcessor()
{
    backgroundJobs.waitForAll();
}

void TavrinSamplerAudioProcessor::prepareToPlay(double sampleRate, int)
{
    const juce::ScopedLock lock(processorLock);
    engine.prepare(sampleRate);
}

void TavrinSamplerAudioProcessor::releaseResources()
{
    const juce::ScopedLock lock(processorLock);
    engine.release();
}

bool TavrinSamplerAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // A disabled output is neither mono nor stereo, so it is refused as well.
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void TavrinSamplerAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const juce::ScopedLock lock(processorLock);
    engine.setPlayHead(getPlayHead());
    engine.render(buffer, midi);
}

bool TavrinSamplerAudioProcessor::loadPackage(const juce::File& manifestFile, juce::String& error)
{
    SamplerPackage loaded;
    if (!packageLoader.loadPackageManifest(manifestFile, loaded, error))
    {
        const juce::ScopedLock lock(processorLock);
        engine.setStatus(error);
        return false;
    }
    const auto status = loaded.loaderWarnings.isEmpty()
                            ? juce::String("Analysis package loaded")
                            : "Analysis package loaded; " + loaded.loaderWarnings.joinIntoString("; ");
    try
    {
        swapPackageIn(std::move(loaded), status);
    }
    catch (const std::bad_alloc&)
    {
        error = "Not enough memory to load the sampler package: " + manifestFile.getFullPathName();
        setStatusMessage(error);
        return false;
    }
    return true;
}

void TavrinSamplerAudioProcessor::setStatusMessage(const juce::String& message)
{
    const juce::ScopedLock lock(processorLock);
    engine.setStatus(message);
}

void TavrinSamplerAudioProcessor::installPackage(SamplerPackage&& newPackage)
{
    swapPackageIn(std::move(newPackage), {});
}

void TavrinSamplerAudioProcessor::swapPackageIn(SamplerPackage&& incoming, const juce::String& loadedStatus)
{
    SamplerEngine::InstalledPackage installed(std::move(incoming));
    // The stretcher's copies of the loops are made here, not under the lock.
    auto stretchSource = LoopStretcher::clipsOf(installed.package);
    SamplerEngine::InstalledPackage old;
    {
        const juce::ScopedLock lock(processorLock);
        old = engine.swapPackage(std::move(installed), loadedStatus);
        stretchSource->packageGeneration = engine.getPackageGeneration();
        restoredManifest.reset();
    }
    loopStretcher.setSource(std::move(stretchSource));
    // `old` holds the previous package and its tables: freeing them here, after the lock is
    // released, keeps the audio thread from waiting for the memory to be returned.
}

void TavrinSamplerAudioProcessor::triggerPad(int padIndex)
{
    const juce::ScopedLock lock(processorLock);
    engine.pressPad(padIndex, -1, engine.getSampleClock());
}

void TavrinSamplerAudioProcessor::triggerPadLocked(int padIndex, int note, juce::int64 pressSample)
{
    engine.pressPad(padIndex, note, pressSample);
}

void TavrinSamplerAudioProcessor::releasePadLocked(int padIndex, int note)
{
    engine.releasePad(padIndex, note);
}

void TavrinSamplerAudioProcessor::queuePadFeedbackLocked(int padIndex)
{
    engine.queuePadFeedback(padIndex);
}

void TavrinSamplerAudioProcessor::queueBankFeedbackLocked()
{
    engine.queueBankFeedback();
}

juce::String TavrinSamplerAudioProcessor::getSongTitle() const
{
    const juce::ScopedLock lock(processorLock);
    const auto& title = engine.getPackage().songTitle;
    return title.isEmpty() ? juce::String("No Track Loaded") : title;
}

juce::String TavrinSamplerAudioProcessor::getLaunchQuantizationName() const
{
    const juce::ScopedLock lock(processorLock);
    return LaunchGrid::quantizationName(engine.getLaunchQuantizationBeats());
}

juce::String TavrinSamplerAudioProcessor::getTriggerModeName() const
{
    const juce::ScopedLock lock(processorLock);
    return LaunchGrid::triggerModeName(engine.isStutterMode());
}

PadAssignment TavrinSamplerAudioProcessor::getPad(int padIndex) const
{
    const juce::ScopedLock lock(processorLock);
    const auto* pad = engine.getPad(padIndex);
    return pad != nullptr ? *pad : PadAssignment{};
}

PadClip TavrinSamplerAudioProcessor::getClipForPad(int padIndex) const
{
    const juce::ScopedLock lock(processorLock);
    const auto* clip = engine.getClipForPad(padIndex);
    return clip != nullptr ? *clip : PadClip{};
}

const juce::Array<float>* TavrinSamplerAudioProcessor::getPadWaveformLocked(int padIndex) const
{
    return engine.getPadWaveform(padIndex);
}

float TavrinSamplerAudioProcessor::getPlayheadProgressLocked(int padIndex) const
{
    return engine.getPlayheadProgress(padIndex);
}

void TavrinSamplerAudioProcessor::touchHardwareControl(const juce::String& controlId)
{
    const juce::ScopedLock lock(processorLock);
    engine.touchHardwareControl(controlId);
}

void TavrinSamplerAudioProcessor::setHardwareControlValue(const juce::String& controlId, float value)
{
    const juce::ScopedLock lock(processorLock);
    engine.setHardwareControlValue(controlId, value);
}

void TavrinSamplerAudioProcessor::setMomentaryControl(const juce::String& controlId, bool down)
{
    const juce::ScopedLock lock(processorLock);
    engine.setMomentaryControl(controlId, down);
}

void TavrinSamplerAudioProcessor::sendHardwareControlLocked(const HardwareControl& control)
{
    engine.sendHardwareControl(control);
}

void TavrinSamplerAudioProcessor::triggerTransportCommand(int index)
{
    const juce::ScopedLock lock(processorLock);
    engine.triggerTransportCommand(index);
}

juce::File TavrinSamplerAudioProcessor::resolveManifestForSource(const juce::File& source)
{
    return HelperLauncher::resolveManifestForSource(source);
}
