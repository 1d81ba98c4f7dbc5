#include "editor/EditorSnapshot.h"

#include "PluginProcessor.h"
#include "editor/EditorTexts.h"
#include "engine/LaunchGrid.h"

namespace
{
// The identifiers of the panel's knobs, faders and buttons by position, made once rather than on
// every repaint.
template <size_t N>
const std::array<juce::String, N>& controlIds(const char* kind)
{
    static const auto ids = [kind]
    {
        std::array<juce::String, N> made;
        for (size_t i = 0; i < N; ++i)
            made[i] = EditorTexts::controlId(kind, static_cast<int>(i));
        return made;
    }();
    return ids;
}

template <size_t N>
void readControlValues(const SamplerEngine& engine, const std::array<juce::String, N>& ids,
                       std::array<float, N>& values)
{
    for (size_t i = 0; i < N; ++i)
        values[i] = engine.getControlValue(ids[i]);
}

void readWaveform(const SamplerEngine& engine, int padIndex, PadView& view)
{
    if (const auto* waveform = engine.getPadWaveform(padIndex))
        view.waveform.assign(waveform->begin(), waveform->end());
    else
        view.waveform.clear();
}

void readAssignment(const SamplerEngine& engine, const PadAssignment& pad, int padIndex, bool queued,
                    PadView& view)
{
    view.empty = pad.empty;
    view.colour = pad.colour;
    view.name = pad.name;
    view.stemType = pad.stemType;
    view.note = pad.note;
    view.lit = engine.isPadLit(padIndex);
    view.queued = queued;
}

void readPad(const SamplerEngine& engine, int padIndex, const std::bitset<PadBank::numPads>& queuedPads,
             PadView& view)
{
    static const PadAssignment noPad;
    const auto* found = engine.getPad(padIndex);
    const auto queued =
        padIndex >= 0 && padIndex < PadBank::numPads && queuedPads[static_cast<size_t>(padIndex)];
    readAssignment(engine, found != nullptr ? *found : noPad, padIndex, queued, view);
}

void readBank(const SamplerEngine& engine, EditorSnapshot& snapshot)
{
    const auto& banks = engine.getPackage().banks;
    snapshot.bankCount = static_cast<int>(banks.size());
    snapshot.bankIndex = juce::jlimit(0, std::max(0, snapshot.bankCount - 1), engine.getCurrentBank());
    snapshot.bankName = banks.empty() ? juce::String() : banks[static_cast<size_t>(snapshot.bankIndex)].name;
}

void readEngine(const SamplerEngine& engine, EditorSnapshot& snapshot, int infoPadIndex)
{
    const auto& package = engine.getPackage();
    snapshot.packageGeneration = engine.getPackageGeneration();
    snapshot.songTitle = package.songTitle.isEmpty() ? juce::String("No Track Loaded") : package.songTitle;
    snapshot.statusMessage = engine.getStatus();
    snapshot.learnActive = engine.isMidiLearnActive();
    snapshot.learnControlChosen = engine.getLearnTargetId().isNotEmpty();

    snapshot.bpm = package.bpm;
    snapshot.syncName = HostGrid::syncName(engine.getSyncMode());
    snapshot.hostBpm = engine.isFollowingHost() ? engine.getHostBpm() : 0.0;
    readBank(engine, snapshot);
    snapshot.triggerModeName = engine.isStutterMode() ? "Stutter" : "Trigger";
    snapshot.quantizationName = LaunchGrid::quantizationName(engine.getLaunchQuantizationBeats());
    snapshot.controllerProfileName = ControllerFeedback::getProfileName(engine.getControllerProfile());
    snapshot.toggleLoops = engine.getLoopMode() == SamplerEngine::LoopMode::toggle;
    snapshot.stretchMode = engine.getStretchMode();

    readControlValues(engine, controlIds<EditorLayout::numKnobs>("knob"), snapshot.knobValues);
    readControlValues(engine, controlIds<EditorLayout::numFaders>("fader"), snapshot.faderValues);
    readControlValues(engine, controlIds<EditorLayout::numMomentaries>("button"), snapshot.momentaryValues);

    const auto queuedPads = engine.getQueuedPads();
    for (size_t i = 0; i < snapshot.pads.size(); ++i)
    {
        auto& view = snapshot.pads[i];
        readPad(engine, static_cast<int>(i), queuedPads, view);
        if (view.empty)
            view.waveform.clear(); // an empty pad in the grid draws no content
        else
            readWaveform(engine, static_cast<int>(i), view);
    }

    snapshot.lastTriggeredPad = engine.getLastTriggeredPad();
    const auto infoPad = infoPadIndex < 0 ? snapshot.lastTriggeredPad : infoPadIndex;
    readPad(engine, infoPad, queuedPads, snapshot.infoPad);
    readWaveform(engine, infoPad, snapshot.infoPad);
    snapshot.playheadProgress = engine.getPlayheadProgress(infoPad);
}
} // namespace

void readEditorSnapshot(const TavrinSamplerAudioProcessor& processor, EditorSnapshot& snapshot,
                        int infoPadIndex)
{
    processor.withEngine(
        [&processor, &snapshot, infoPadIndex](const SamplerEngine& engine)
        {
            readEngine(engine, snapshot, infoPadIndex);
            for (size_t k = 0; k < snapshot.presetSaved.size(); ++k)
                snapshot.presetSaved[k] = processor.isPresetSlotSavedLocked(static_cast<int>(k) + 1);
        });
}

bool readBankPads(const TavrinSamplerAudioProcessor& processor, int bankIndex,
                  std::array<PadView, EditorLayout::numPads>& pads)
{
    return processor.withEngine(
        [bankIndex, &pads](const SamplerEngine& engine)
        {
            const auto& package = engine.getPackage();
            if (bankIndex < 0 || bankIndex >= static_cast<int>(package.banks.size()))
                return false;
            const auto& bank = package.banks[static_cast<size_t>(bankIndex)];
            const auto queuedPads = engine.getQueuedPads();
            for (size_t i = 0; i < pads.size(); ++i)
            {
                const auto& pad = bank.pads[i];
                auto& view = pads[i];
                readAssignment(engine, pad, static_cast<int>(i), queuedPads[i], view);
                const auto hasClip = !pad.empty && pad.clipIndex >= 0 &&
                                     pad.clipIndex < static_cast<int>(package.clips.size());
                if (hasClip)
                {
                    const auto& waveform = package.clips[static_cast<size_t>(pad.clipIndex)].waveform;
                    view.waveform.assign(waveform.begin(), waveform.end());
                }
                else
                    view.waveform.clear();
            }
            return true;
        });
}
