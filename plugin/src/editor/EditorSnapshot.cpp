#include "editor/EditorSnapshot.h"

#include "PluginProcessor.h"
#include "editor/EditorTexts.h"
#include "engine/LaunchGrid.h"

namespace
{
template <size_t N>
std::array<juce::String, N> makeControlIds(const char* kind)
{
    std::array<juce::String, N> made;
    for (size_t i = 0; i < N; ++i)
        made[i] = EditorTexts::controlId(kind, static_cast<int>(i));
    return made;
}

// The identifiers of the panel's knobs, faders and buttons by position, made once rather than on
// every repaint. Each kind has a table of its own: there are as many faders as buttons.
struct ControlIds
{
    std::array<juce::String, EditorLayout::numKnobs> knobs = makeControlIds<EditorLayout::numKnobs>("knob");
    std::array<juce::String, EditorLayout::numFaders> faders =
        makeControlIds<EditorLayout::numFaders>("fader");
    std::array<juce::String, EditorLayout::numMomentaries> buttons =
        makeControlIds<EditorLayout::numMomentaries>("button");
};

const ControlIds& controlIds()
{
    static const ControlIds ids;
    return ids;
}

// Each control is looked for first at its place in the engine's default list, knobs, then faders,
// then buttons, where it stays unless a test takes controls away; a search by id costs a few
// hundred text comparisons a frame.
template <size_t N>
void readControlValues(const SamplerEngine& engine, size_t firstPlace, const std::array<juce::String, N>& ids,
                       std::array<float, N>& values)
{
    const auto& controls = engine.getControls();
    for (size_t i = 0; i < N; ++i)
    {
        const auto place = firstPlace + i;
        values[i] = place < controls.size() && controls[place].id == ids[i] ? controls[place].value
                                                                            : engine.getControlValue(ids[i]);
    }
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

// An installed package never changes, so pads last read for the same package and bank differ only
// in their lit and queued marks; only those are read again, sparing a frame while nothing happens
// the copies of 64 names and waveforms.
void readGridPads(const SamplerEngine& engine, const std::bitset<PadBank::numPads>& queuedPads,
                  EditorSnapshot& snapshot)
{
    const auto samePads =
        snapshot.padsGeneration == snapshot.packageGeneration && snapshot.padsBank == snapshot.bankIndex;
    for (size_t i = 0; i < snapshot.pads.size(); ++i)
    {
        auto& view = snapshot.pads[i];
        const auto index = static_cast<int>(i);
        if (samePads)
        {
            view.lit = engine.isPadLit(index);
            view.queued = queuedPads[i];
            continue;
        }
        readPad(engine, index, queuedPads, view);
        if (view.empty)
            view.waveform.clear(); // an empty pad in the grid draws no content
        else
            readWaveform(engine, index, view);
    }
    snapshot.padsGeneration = snapshot.packageGeneration;
    snapshot.padsBank = snapshot.bankIndex;
}

void readEngine(const SamplerEngine& engine, EditorSnapshot& snapshot, int infoPadIndex)
{
    const auto& package = engine.getPackage();
    snapshot.packageGeneration = engine.getPackageGeneration();
    static const juce::String noTitle("No Track Loaded");
    snapshot.songTitle = package.songTitle.isEmpty() ? noTitle : package.songTitle;
    snapshot.statusMessage = engine.getStatus();
    snapshot.learnActive = engine.isMidiLearnActive();
    snapshot.learnControlChosen = engine.getLearnTargetId().isNotEmpty();

    snapshot.bpm = package.bpm;
    snapshot.syncName = HostGrid::syncName(engine.getSyncMode());
    snapshot.hostBpm = engine.isFollowingHost() ? engine.getHostBpm() : 0.0;
    readBank(engine, snapshot);
    snapshot.triggerModeName = LaunchGrid::triggerModeName(engine.isStutterMode());
    snapshot.quantizationName = LaunchGrid::quantizationName(engine.getLaunchQuantizationBeats());
    snapshot.controllerProfileName = ControllerFeedback::getProfileName(engine.getControllerProfile());
    snapshot.toggleLoops = engine.getLoopMode() == SamplerEngine::LoopMode::toggle;
    snapshot.stretchMode = engine.getStretchMode();

    constexpr auto firstFader = static_cast<size_t>(EditorLayout::numKnobs);
    constexpr auto firstButton = firstFader + EditorLayout::numFaders;
    const auto& ids = controlIds();
    readControlValues(engine, 0, ids.knobs, snapshot.knobValues);
    readControlValues(engine, firstFader, ids.faders, snapshot.faderValues);
    readControlValues(engine, firstButton, ids.buttons, snapshot.momentaryValues);

    const auto queuedPads = engine.getQueuedPads();
    readGridPads(engine, queuedPads, snapshot);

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
