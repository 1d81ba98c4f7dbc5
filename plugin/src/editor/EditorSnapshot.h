#pragma once

#include "editor/EditorLayout.h"
#include "stretch/StretchMode.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

class TavrinSamplerAudioProcessor;

// What one pad looks like: no audio, only what is drawn.
struct PadView
{
    bool empty = true;
    bool lit = false;
    bool queued = false;
    juce::Colour colour;
    juce::String name;
    juce::String stemType;
    int note = 0;
    std::vector<float> waveform;

    bool operator==(const PadView&) const = default;
};

// Everything one repaint draws from the processor, copied in a single short read so that drawing
// never holds the processor lock and never asks the processor again.
struct EditorSnapshot
{
    int packageGeneration = 0; // changes with every package installed
    juce::String songTitle;
    juce::String statusMessage;
    bool learnActive = false;
    bool learnControlChosen = false;

    double bpm = 120.0;
    juce::String syncName; // "Host" or "Internal"
    double hostBpm = 0.0;  // while the launch grid follows the host's transport, otherwise 0
    int bankIndex = 0;
    int bankCount = 0;
    juce::String bankName; // empty when no package is loaded
    juce::String triggerModeName;
    juce::String quantizationName;
    juce::String controllerProfileName;
    bool toggleLoops = false; // a click toggles a loop instead of playing it once
    StretchMode stretchMode = StretchMode::loops;
    std::array<bool, EditorLayout::numPresetSlots> presetSaved{};

    std::array<float, EditorLayout::numKnobs> knobValues{};
    std::array<float, EditorLayout::numFaders> faderValues{};
    std::array<float, EditorLayout::numMomentaries> momentaryValues{};

    std::array<PadView, EditorLayout::numPads> pads;
    // The package generation and bank `pads` were read for; none before the first read.
    int padsGeneration = -1;
    int padsBank = -1;

    // The selected pad, shown large in the centre panel with its playhead (0 to 1), and the pad the
    // engine last started, which the selection follows when a controller plays.
    PadView infoPad;
    int lastTriggeredPad = 0;
    float playheadProgress = 0.0f;
};

// Refills `snapshot` from the processor under one hold of its lock. Waveform lists keep their
// capacity between repaints, so a steady repaint allocates nothing for them, and the grid's pads
// are read anew only when the package or the bank changed since this snapshot was last filled, so
// a snapshot is refilled from one processor only. The info panel shows pad `infoPadIndex` of the
// current bank, or the last triggered pad when it is negative.
void readEditorSnapshot(const TavrinSamplerAudioProcessor& processor, EditorSnapshot& snapshot,
                        int infoPadIndex = -1);

// The pads of bank `bankIndex` of the package as the grid would show them once that bank is
// switched to: lit and queued marks belong to a place on the grid, not to a bank. False when the
// package has no such bank.
bool readBankPads(const TavrinSamplerAudioProcessor& processor, int bankIndex,
                  std::array<PadView, EditorLayout::numPads>& pads);

// The editor's own marks drawn over the processor state.
struct EditorMarks
{
    int selectedPad = 0;
    int hoveredPad = -1;
    int draggedKnob = -1;
    int draggedFader = -1;
    int pressedPresetSlot = -1;
};
