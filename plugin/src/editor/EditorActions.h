#pragma once

#include "PluginProcessor.h"

// What the editor's clicks do to the processor. Each action reaches the engine through the
// processor's `withEngine`, for a short moment only, and leaves the status line as the musician
// should read it.
namespace EditorActions
{
// The profile after the given one: Generic 8x8, Ableton Push, Launchpad X, round again.
ControllerProfile nextControllerProfile(ControllerProfile profile);

// Switches learn on or off, forgetting any control chosen for learning.
void toggleMidiLearn(TavrinSamplerAudioProcessor& processor);

// Moves to the next (+1) or previous (-1) bank, wrapping around, and shows it on the controller.
// Nothing happens without a package. Returns the pad to select in the bank now shown: the selected
// one when it holds a clip there, else the bank's first pad with a clip, else the selected one.
int stepBank(TavrinSamplerAudioProcessor& processor, int direction, int selectedPad);

void stepControllerProfile(TavrinSamplerAudioProcessor& processor);
void stepLaunchQuantization(TavrinSamplerAudioProcessor& processor);
void toggleTriggerMode(TavrinSamplerAudioProcessor& processor);
// Segment 0 holds to loop, segment 1 toggles; the status names the choice ("Loops: Toggle").
void chooseLoopMode(TavrinSamplerAudioProcessor& processor, int segment);
// Segment 0 follows the host's transport, segment 1 the plug-in's own clock ("Sync: Internal").
void chooseSyncMode(TavrinSamplerAudioProcessor& processor, int segment);
// Segments 0 to 2 stretch loops, every clip or nothing ("Stretch: All clips").
void chooseStretchMode(TavrinSamplerAudioProcessor& processor, int segment);

// Sends the LED states of the whole current bank again, for a controller plugged in late.
void resendPadLeds(TavrinSamplerAudioProcessor& processor);

// Where the file chooser opens: the folder that holds the loaded song's folder (for a package that
// ferrow wrote inside a song folder), or the one that holds the package's folder; the home folder
// when nothing is loaded or that folder is gone. Always a folder, so that nothing in the chooser is
// highlighted: JUCE's chooser puts a highlighted file back into the name box when the box loses
// focus, and a typed folder would then give way to the previous manifest.
juce::File fileChooserStart(const juce::File& loadedManifest, const juce::File& home);

// A released preset button (slot 0 to 4): a short press recalls a saved slot; a long press, or any
// press on an empty slot, saves into it.
void releasePresetSlot(TavrinSamplerAudioProcessor& processor, int slot, bool longPress);
} // namespace EditorActions
