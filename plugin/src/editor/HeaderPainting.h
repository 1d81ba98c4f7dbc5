#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

// The editor's drawing, back to front: backdrop, header texts, learn button, knobs, centre panel
// contents, pads. Every function draws from the snapshot, the layout and the editor's marks only;
// none of them reads the processor. This file holds the backdrop and the header; the panels and
// the pads have their own.
namespace EditorPainting
{
// What never changes: background, header band with title and logo, control strip, the bodies of
// the centre and pad panels, and the transport buttons.
void drawBackdrop(juce::Graphics& g, juce::Rectangle<int> bounds, const EditorLayout& layout);

// Song title, the plug-in's version and the controller profile's name in the header.
void drawHeaderTexts(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot);
void drawLearnButton(juce::Graphics& g, juce::Rectangle<float> area, const EditorSnapshot& snapshot);
} // namespace EditorPainting
