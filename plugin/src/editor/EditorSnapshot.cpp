#include "editor/EditorSnapshot.h"

#include "editor/EditorActions.h"
#include "editor/EditorTexts.h"
#include "PluginProcessor.h"

namespace
{
template <size_t N>
void readControlValuesLocked(const TavrinSamplerAudioProcessor& processor, const char* kind,
                             std::array<float, N>& values)
{
    for (size_t i = 0; i < N; ++i)
        values[i] =
            EditorActions::controlValueLocked(processor, EditorTexts::controlId(kind, static_cast<int>(i)));
}

bool isQueuedLocked(const TavrinSamplerAudioProcessor& processor, int padIndex)
{
    return std::any_of(processor.loopGroups.begin(), processor.loopGroups.end(),
                       [padIndex](const auto& group) { return group.second.queuedPad == padIndex; });
}

void readWaveformLocked(const TavrinSamplerAudioProcessor& processor, int padIndex, PadView& view)
{
    if (const auto* waveform = processor.getPadWaveformLocked(padIndex))
        view.waveform.assign(waveform->begin(), waveform->end());
    else
        view.waveform.clear();
}

void readPadLocked(const TavrinSamplerAudioProcessor& processor, int padIndex, PadView& view)
{
    const auto pad = processor.getPad(padIndex);
    view.empty = pad.empty;
    view.colour = pad.colour;
    view.name = pad.name;
    view.stemType = pad.stemType;
    view.note = pad.note;
    view.lit = padIndex >= 0 && padIndex < EditorLayout::numPads &&
               processor.padActive[static_cast<size_t>(padIndex)];
    view.queued = isQueuedLocked(processor, padIndex);
}

void readBankLocked(const TavrinSamplerAudioProcessor& processor, EditorSnapshot& snapshot)
{
    const auto& banks = processor.package.banks;
    snapshot.bankCount = static_cast<int>(banks.size());
    snapshot.bankIndex = juce::jlimit(0, std::max(0, snapshot.bankCount - 1), processor.currentBank);
    snapshot.bankName = banks.empty() ? juce::String() : banks[static_cast<size_t>(snapshot.bankIndex)].name;
}
} // namespace

void readEditorSnapshot(const TavrinSamplerAudioProcessor& processor, EditorSnapshot& snapshot)
{
    const juce::ScopedLock lock(processor.processorLock);

    snapshot.songTitle = processor.getSongTitle();
    snapshot.statusMessage = processor.statusMessage;
    snapshot.learnActive = processor.midiLearnActive;
    snapshot.learnControlChosen = processor.learnTargetId.isNotEmpty();

    snapshot.bpm = processor.package.bpm;
    readBankLocked(processor, snapshot);
    snapshot.triggerModeName = processor.getTriggerModeName();
    snapshot.quantizationName = processor.getLaunchQuantizationName();
    for (size_t k = 0; k < snapshot.presetSaved.size(); ++k)
        snapshot.presetSaved[k] = processor.presetSlots[k].saved;

    readControlValuesLocked(processor, "knob", snapshot.knobValues);
    readControlValuesLocked(processor, "fader", snapshot.faderValues);
    readControlValuesLocked(processor, "button", snapshot.momentaryValues);

    for (size_t i = 0; i < snapshot.pads.size(); ++i)
    {
        auto& view = snapshot.pads[i];
        readPadLocked(processor, static_cast<int>(i), view);
        if (view.empty)
            view.waveform.clear(); // an empty pad in the grid draws no content
        else
            readWaveformLocked(processor, static_cast<int>(i), view);
    }

    readPadLocked(processor, processor.lastTriggeredPad, snapshot.infoPad);
    readWaveformLocked(processor, processor.lastTriggeredPad, snapshot.infoPad);
    snapshot.playheadProgress = processor.getPlayheadProgressLocked(processor.lastTriggeredPad);
}
