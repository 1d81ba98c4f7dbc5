#pragma once

#include "editor/PluginEditor.h"

// Pictures of the real editor without a window or a display, drawn by JUCE's software renderer.
// Needs a JUCE message manager on the calling thread (juce::ScopedJuceInitialiser_GUI).
namespace EditorImage
{
// Presses the pads through the processor as the mouse would, then plays `seconds` of audio in
// 512-sample blocks so that the presses reach their grid point and the pads sound.
void pressPadsAndPlay(TavrinSamplerAudioProcessor& processor, const std::vector<int>& pads,
                      double seconds = 0.25);

// The whole editor, header buttons included, at its own size, as its window shows it on the next
// frame: after the editor has read the processor.
juce::Image render(TavrinSamplerAudioProcessorEditor& editor);

// Writes the image as PNG, whole or not at all.
bool writePng(const juce::Image& image, const juce::File& file);
} // namespace EditorImage
