#pragma once

#include "engine/HardwareControls.h"
#include "engine/VelocityCurve.h"

#include <vector>

// A snapshot of the performance settings behind one of the editor's five preset buttons.
struct PresetSlot
{
    bool saved = false;
    juce::String manifest;
    int bank = 0;
    double quantizationBeats = 0.25;
    bool stutter = false;
    std::vector<HardwareControl> controls;
    VelocityCurve velocity = VelocityCurve::fixed;
};
