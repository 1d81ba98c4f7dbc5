#include "editor/PanelPainting.h"

#include "editor/CentrePanelPainting.h"
#include "editor/EditorTexts.h"
#include "editor/HardwarePanelPainting.h"
#include "editor/HeaderPainting.h"
#include "editor/SettingPainting.h"

#include <algorithm>

namespace EditorPainting
{
void drawPanelContents(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot,
                       const EditorMarks& marks)
{
    drawHeaderTexts(g, layout, snapshot);
    drawLearnButton(g, layout.learnArea, snapshot);
    for (size_t i = 0; i < layout.knobAreas.size(); ++i)
        drawHardwareKnob(g, layout.knobAreas[i], snapshot.knobValues[i],
                         marks.draggedKnob == static_cast<int>(i));
    drawLeftPanel(g, layout, snapshot, marks);
    const auto stretch = std::find(StretchModes::all.begin(), StretchModes::all.end(), snapshot.stretchMode);
    drawSetting(g, layout.stretchLabel, "STRETCH", layout.stretchSegments, EditorTexts::stretchModeName,
                static_cast<int>(std::distance(StretchModes::all.begin(), stretch)));
}

} // namespace EditorPainting
