#include "editor/EditorChanges.h"

#include "editor/CentrePanelPainting.h"
#include "editor/PadPainting.h"

namespace EditorChanges
{
namespace
{
// Adds the pixels of `area` grown by `reach` (strokes, glows and shadows past its edge) when the
// part drawn there changed.
void addIf(juce::RectangleList<int>& changed, bool differs, juce::Rectangle<float> area, float reach)
{
    if (differs)
        changed.addWithoutMerging(area.expanded(reach).getSmallestIntegerContainer());
}

template <size_t N>
juce::Rectangle<float> settingRow(juce::Rectangle<float> label,
                                  const std::array<juce::Rectangle<float>, N>& segments)
{
    auto row = label;
    for (const auto& segment : segments)
        row = row.getUnion(segment);
    return row;
}

// Whether the drag, press or selection mark of element `index` is on in one frame and not the other.
bool markMoved(int before, int after, size_t index)
{
    const auto i = static_cast<int>(index);
    return (before == i) != (after == i);
}

void addHeaderChanges(juce::RectangleList<int>& changed, const EditorLayout& layout,
                      const EditorSnapshot& before, const EditorSnapshot& after)
{
    addIf(changed, before.songTitle != after.songTitle, layout.headerTitle, 2.0f);
    addIf(changed, before.controllerProfileName != after.controllerProfileName, layout.profileName, 2.0f);
    addIf(changed,
          before.learnActive != after.learnActive || before.learnControlChosen != after.learnControlChosen,
          layout.learnArea, 2.0f);
}

void addControlChanges(juce::RectangleList<int>& changed, const EditorLayout& layout,
                       const EditorSnapshot& before, const EditorMarks& beforeMarks,
                       const EditorSnapshot& after, const EditorMarks& afterMarks)
{
    for (size_t i = 0; i < layout.knobAreas.size(); ++i)
        addIf(changed,
              before.knobValues[i] != after.knobValues[i] ||
                  markMoved(beforeMarks.draggedKnob, afterMarks.draggedKnob, i),
              layout.knobAreas[i], 8.0f);
    for (size_t i = 0; i < layout.faderAreas.size(); ++i)
        addIf(changed,
              before.faderValues[i] != after.faderValues[i] ||
                  markMoved(beforeMarks.draggedFader, afterMarks.draggedFader, i),
              layout.faderAreas[i], 3.0f);
    for (size_t i = 0; i < layout.momentaryAreas.size(); ++i)
        addIf(changed, (before.momentaryValues[i] > 0.5f) != (after.momentaryValues[i] > 0.5f),
              layout.momentaryAreas[i], 4.0f);
}

void addCentreChanges(juce::RectangleList<int>& changed, const EditorLayout& layout,
                      const EditorSnapshot& before, const EditorMarks& beforeMarks,
                      const EditorSnapshot& after, const EditorMarks& afterMarks)
{
    const auto bankMoved = before.bankIndex != after.bankIndex || before.bankCount != after.bankCount;
    addIf(changed, before.songTitle != after.songTitle, layout.titleBox, 2.0f);
    addIf(changed,
          before.syncName != after.syncName || before.bpm != after.bpm || before.hostBpm != after.hostBpm,
          layout.infoCells[0], 2.0f);
    addIf(changed, bankMoved, layout.infoCells[1], 2.0f);
    addIf(changed, before.triggerModeName != after.triggerModeName, layout.infoCells[2], 2.0f);
    addIf(changed, before.quantizationName != after.quantizationName, layout.infoCells[3], 2.0f);
    addIf(changed, bankMoved || before.bankName != after.bankName, layout.bankBar, 2.0f);
    for (size_t k = 0; k < layout.presetAreas.size(); ++k)
        addIf(changed,
              before.presetSaved[k] != after.presetSaved[k] ||
                  markMoved(beforeMarks.pressedPresetSlot, afterMarks.pressedPresetSlot, k),
              layout.presetAreas[k], 3.0f);
    // The box tells an empty pad of a loaded bank from no bank at all.
    addIf(changed, before.infoPad != after.infoPad || (before.bankCount > 0) != (after.bankCount > 0),
          layout.padInfoArea, 2.0f);
    addIf(changed, before.toggleLoops != after.toggleLoops,
          settingRow(layout.loopModeLabel, layout.loopModeSegments), 2.0f);
    addIf(changed, before.syncName != after.syncName, settingRow(layout.syncLabel, layout.syncSegments),
          2.0f);
    addIf(changed, before.statusMessage != after.statusMessage, layout.statusArea, 2.0f);
    addIf(changed, before.stretchMode != after.stretchMode,
          settingRow(layout.stretchLabel, layout.stretchSegments), 2.0f);
}
} // namespace

void addPanelChanges(juce::RectangleList<int>& changed, const EditorLayout& layout,
                     const EditorSnapshot& before, const EditorMarks& beforeMarks,
                     const EditorSnapshot& after, const EditorMarks& afterMarks)
{
    addHeaderChanges(changed, layout, before, after);
    addControlChanges(changed, layout, before, beforeMarks, after, afterMarks);
    addCentreChanges(changed, layout, before, beforeMarks, after, afterMarks);
}

juce::RectangleList<int> changedAreas(const EditorLayout& layout, const EditorSnapshot& before,
                                      const EditorMarks& beforeMarks, const EditorSnapshot& after,
                                      const EditorMarks& afterMarks)
{
    juce::RectangleList<int> changed;
    addPanelChanges(changed, layout, before, beforeMarks, after, afterMarks);
    if (before.playheadProgress != after.playheadProgress)
        changed.addWithoutMerging(EditorPainting::playheadChangeExtent(
            layout.padInfoWaveform, before.playheadProgress, after.playheadProgress));
    for (size_t i = 0; i < layout.padAreas.size(); ++i)
        if (before.pads[i] != after.pads[i] ||
            markMoved(beforeMarks.selectedPad, afterMarks.selectedPad, i) ||
            markMoved(beforeMarks.hoveredPad, afterMarks.hoveredPad, i))
            changed.addWithoutMerging(EditorPainting::padExtent(layout.padAreas[i]));
    return changed;
}
} // namespace EditorChanges
