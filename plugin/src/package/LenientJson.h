#pragma once

#include <juce_graphics/juce_graphics.h>

// Reading of the plug-in's JSON (package manifests and saved state). A missing key or a null reads
// as the zero value of its type, never as a default, so hand-made and older files still load.
namespace LenientJson
{
// True only for a JSON object: JUCE also counts arrays as objects.
bool isJsonObject(const juce::var& value);

// Numbers are truncated toward zero and saturate at the limits of int; texts read as numbers.
int readInt(const juce::var& object, const juce::Identifier& key);
double readDouble(const juce::var& object, const juce::Identifier& key);
juce::String readText(const juce::var& object, const juce::Identifier& key);
bool readBool(const juce::var& object, const juce::Identifier& key);

// The elements of an array value that are JSON objects; anything else is skipped.
juce::Array<juce::var> objectsIn(const juce::var& value);

// "#RRGGBB" (opaque) or "#AARRGGBB"; any other length gives the neutral grey fallback.
juce::Colour readColour(const juce::String& text);
} // namespace LenientJson
