#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours shared by several parts of the editor's drawing.
namespace EditorColours
{
const juce::Colour text{0xffefefe9};
const juce::Colour dimText{0xffa6abaa};
const juce::Colour accent{0xffff7e65};
const juce::Colour shadow{0x8c000000};
const juce::Colour buttonFace{0xff23262c};
const juce::Colour controlOutline{0xff444950};
} // namespace EditorColours
