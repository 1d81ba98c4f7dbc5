#include "editor/EditorTexts.h"

#include "engine/HostGrid.h"
#include "stretch/StretchMode.h"

namespace EditorTexts
{
juce::String tempoText(double bpm)
{
    const auto tenths = std::round(bpm * 10.0); // std::round takes halves away from zero
    auto text = juce::String(tenths / 10.0, 1);
    return text.endsWith(".0") ? text.dropLastCharacters(2) : text;
}

juce::String tempoLabel(const juce::String& syncName)
{
    return "BPM " + syncName.toUpperCase();
}

juce::String tempoValue(double packageBpm, double hostBpm)
{
    return hostBpm > 0.0 ? tempoText(packageBpm) + " / " + tempoText(hostBpm) : tempoText(packageBpm);
}

juce::String bankText(int bankIndex, int bankCount)
{
    return juce::String(bankIndex + 1) + "/" + juce::String(std::max(bankCount, 1));
}

juce::String learnButtonText(bool learnActive, bool controlChosen)
{
    if (!learnActive)
        return "LEARN";
    return controlChosen ? "LISTEN" : "TOUCH";
}

juce::String loopModeName(int segment)
{
    return segment == 0 ? "Hold to loop" : "Toggle";
}

juce::String syncModeName(int segment)
{
    return HostGrid::syncName(segment == 0 ? SyncMode::host : SyncMode::internal);
}

juce::String stretchModeName(int segment)
{
    return StretchModes::name(StretchModes::all[static_cast<size_t>(segment)]);
}

juce::String versionText()
{
    return juce::String("v") + JucePlugin_VersionString;
}

juce::String padInfoText(bool packageLoaded, bool padEmpty, const juce::String& padName)
{
    if (!packageLoaded)
        return "Load a track";
    return padEmpty ? juce::String("No clip on this pad") : padName;
}

juce::String controlId(const char* kind, int index)
{
    return juce::String(kind) + juce::String(index + 1);
}
} // namespace EditorTexts
