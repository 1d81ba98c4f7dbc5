#pragma once

#include "editor/EditorColours.h"
#include "editor/TextPainting.h"

#include <array>

namespace EditorPainting
{
// A setting's row: its label, then one segment per choice, the chosen one filled with the accent.
template <size_t N>
void drawSetting(juce::Graphics& g, juce::Rectangle<float> labelArea, const juce::String& label,
                 const std::array<juce::Rectangle<float>, N>& segments, juce::String (*segmentName)(int),
                 int chosen)
{
    drawLabel(g, label, labelArea.withTrimmedLeft(12.0f), juce::Font(10.0f, juce::Font::bold),
              EditorColours::dimText, juce::Justification::centredLeft);
    for (size_t k = 0; k < N; ++k)
    {
        const auto segment = segments[k];
        const auto isChosen = static_cast<int>(k) == chosen;
        g.setColour(isChosen ? EditorColours::accent : juce::Colour(0xff181b1f));
        g.fillRoundedRectangle(segment, 5.0f);
        g.setColour(juce::Colour(0x8c444950));
        g.drawRoundedRectangle(segment, 5.0f, 1.0f);
        drawLabel(g, segmentName(static_cast<int>(k)), segment, juce::Font(11.0f, juce::Font::bold),
                  isChosen ? juce::Colours::black : EditorColours::text, juce::Justification::centred);
    }
}
} // namespace EditorPainting
