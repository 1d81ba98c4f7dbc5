#pragma once

#include <juce_graphics/juce_graphics.h>

namespace EditorPainting
{
// Text in one font and colour, shrunk onto at most `maxLines` lines when it does not fit.
void drawFitted(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                const juce::Font& font, juce::Colour colour, juce::Justification justification, int maxLines);
// Text in one font and colour, cut with an ellipsis when it does not fit.
void drawLabel(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               const juce::Font& font, juce::Colour colour, juce::Justification justification);
} // namespace EditorPainting
