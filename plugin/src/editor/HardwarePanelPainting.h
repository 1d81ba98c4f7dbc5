#pragma once

#include <juce_graphics/juce_graphics.h>

namespace EditorPainting
{
void drawHardwareKnob(juce::Graphics& g, juce::Rectangle<float> area, float value, bool dragged);
void drawHardwareFader(juce::Graphics& g, juce::Rectangle<float> area, float value, bool dragged);
// Drawn pressed when the value is above one half.
void drawMomentary(juce::Graphics& g, juce::Rectangle<float> area, float value);
} // namespace EditorPainting
