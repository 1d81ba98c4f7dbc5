#include "editor/TextPainting.h"

namespace EditorPainting
{
void drawFitted(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                const juce::Font& font, juce::Colour colour, juce::Justification justification, int maxLines)
{
    g.setColour(colour);
    g.setFont(font);
    g.drawFittedText(text, area.toNearestInt(), justification, maxLines);
}

void drawLabel(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, area, justification, true);
}
} // namespace EditorPainting
